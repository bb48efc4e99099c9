#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "sync/cycle_outcome.h"
#include "sync/next_step.h"

namespace zv::app {

using RunClock = std::chrono::steady_clock;

// What the policy is told once, at the start.
struct RunRules {
    std::chrono::milliseconds interval{10000};
    // After failed cycles in a row the pause doubles, up to this (never below the interval).
    std::chrono::milliseconds longestPause = std::chrono::minutes(5);
    // A running cycle that has not got on for this long is stuck: every call it makes has a
    // deadline shorter than this. Zero: some call waits without limit, nothing is stuck.
    std::chrono::milliseconds stuckAfter{0};
    std::optional<int> cycles;  // end after this many cycles, failed ones included
};

// What the policy carries from one decision to the next.
struct RunMemory {
    RunClock::time_point due{};              // when the next cycle is due
    std::chrono::milliseconds lastPause{0};  // the pause that set `due`
    std::chrono::milliseconds backOff{0};    // the last pause after a failure; zero: none failed
    int quietRetries = 0;  // cycles in a row rolled back and tried again without a word
    bool standby = false;  // another synchroniser holds the production database
    int cyclesEnded = 0;
    int errorsShown = 0;
    bool ending = false;  // no further cycle starts
    int status = 0;       // the exit status once the program ends
};

// How long a stop signal waits for a running cycle before the program leaves it behind: the
// server rolls back a transaction whose session went away.
inline constexpr std::chrono::milliseconds kStopGrace{2000};

// What happened.
struct RunEvent {
    enum class Kind {
        Started,     // the program started; the configuration step is about to run
        Configured,  // the configuration step ended; `failure` says why it failed
        CycleEnded,  // a cycle ended, however: `outcome`
        Stuck,       // the running cycle has not got on for RunRules::stuckAfter
        StopAsked,
    };
    RunEvent(Kind k = Kind::Started) : kind(k) {}  // NOLINT: a kind alone is an event

    Kind kind;
    std::optional<std::string> failure;  // Configured
    CycleOutcome outcome;                // CycleEnded
    bool signalled = false;              // StopAsked: by a signal or a service's stop
};

// The whole next step.
struct RunStep {
    // When the next cycle starts; none while no further cycle is to start.
    std::optional<RunClock::time_point> due;
    std::chrono::milliseconds pause{0};  // CycleEnded: from the end to the next cycle
    NextStep next;                       // CycleEnded: how it ended, and whether to fail over
    std::optional<std::string> error;    // for the error box, standard error and the metrics
    bool standbyBegan = false;           // say once that another synchroniser writes
    bool end = false;  // the program ends once no cycle runs, with RunMemory::status
    // A running cycle is left behind at this time, or at once when it has passed.
    std::optional<RunClock::time_point> abandonAt;
};

struct RunDecision {
    RunMemory memory;
    RunStep step;
};

// The one place that decides what follows: when the next cycle runs (the interval, a back-off
// after failures, on the next host after a lost link, in rhythm after a cycle that
// found nothing), what is reported, and whether the program ends. Pure: the same memory, event
// and time give the same decision.
RunDecision Next(const RunRules& rules, const RunMemory& memory, const RunEvent& event,
                 RunClock::time_point now);

}  // namespace zv::app
