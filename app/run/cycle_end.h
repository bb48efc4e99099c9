#pragma once

#include <chrono>

#include "sync/cycle_outcome.h"

namespace zv::app {

// How a cycle ended, as the run's policy reads its outcome.
enum class CycleEnding {
    Written,     // wrote, or had nothing to write
    Standby,     // another synchroniser holds the production database
    RolledBack,  // a cluster rolled it back for another transaction: tried again quietly
    Failed,      // reported, and the next attempt backs off
};

// A cycle as it ended: what it came to, how the policy reads that, whether the next cycle goes
// to the next production host, and how long until it starts.
struct CycleEnd {
    CycleOutcome outcome;
    CycleEnding ending = CycleEnding::Written;
    bool failOver = false;
    std::chrono::milliseconds nextIn{0};

    bool Is(CycleEnding e) const { return ending == e; }
};

}  // namespace zv::app
