#pragma once

#include "sync/cycle_outcome.h"

namespace zv {

// What follows a cycle.
struct NextStep {
    enum class Ending {
        Written,     // wrote, or had nothing to write
        Standby,     // another synchroniser holds the production database
        RolledBack,  // a cluster rolled it back for another transaction: tried again quietly
        Failed,      // reported, and the next attempt backs off
    };
    Ending ending = Ending::Written;
    // Close the production link and start the next cycle on the next host.
    bool failOver = false;

    bool operator==(const NextStep&) const = default;
};

// The one place that decides what follows a cycle, from what it came to and how many cycles in
// a row before it were rolled back quietly. A link that is gone or a node that cannot take
// statements sends the next cycle to the next host; a first conflict is tried again at the next
// tick without a word, a second one in a row is a failure like any other; a cycle rolled back
// on a cluster whose lease another synchroniser now holds lost the race for it and stands by.
NextStep Decide(const CycleOutcome& outcome, int quietRetriesInARow);

}  // namespace zv
