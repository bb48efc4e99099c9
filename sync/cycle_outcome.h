#pragma once

#include <optional>
#include <string>

#include "platform/error.h"
#include "sync/cycle_report.h"
#include "sync/held_back.h"

namespace zv {

// Who holds the production database, as far as the cycle learned it.
struct LeaseState {
    enum class Holder { Unknown, Us, Other };
    Holder holder = Holder::Unknown;
    std::string who;  // Other: "connection 42", "app2 pid 4711", when known
};

// What a cycle came to, with all it learned on the way, whatever the ending: the counts it
// read and wrote, how long it took, the node it reached. The run's policy decides from it what
// follows; the cycle itself decides nothing.
struct CycleOutcome {
    // The failure that ended the cycle, none when it ended without one.
    struct Failure {
        std::string message;  // as the user sees it
        Error::Kind kind = Error::Kind::Failed;
    };

    CycleReport report;
    std::optional<Failure> failure;
    LeaseState lease;
    HeldBack heldBack;     // rows left out so that the rest flows
    bool cluster = false;  // the production server is a node of a Galera cluster
};

}  // namespace zv
