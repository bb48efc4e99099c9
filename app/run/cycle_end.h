#pragma once

#include <chrono>

#include "sync/cycle_outcome.h"
#include "sync/next_step.h"

namespace zv::app {

// A cycle as it ended: what it came to, what follows from it, and how long until the next one.
struct CycleEnd {
    CycleOutcome outcome;
    NextStep next;
    std::chrono::milliseconds nextIn{0};

    bool Is(NextStep::Ending ending) const { return next.ending == ending; }
};

}  // namespace zv::app
