#pragma once

#include "sync/cycle_outcome.h"
#include "sync/next_step.h"

namespace zv::app {

// A cycle as it ended: what it came to, what follows from it, and in how many milliseconds the
// next one is due.
struct CycleEnd {
    CycleOutcome outcome;
    NextStep next;
    int nextIn = 0;

    bool Is(NextStep::Ending ending) const { return next.ending == ending; }
};

}  // namespace zv::app
