#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/run/cycle_end.h"
#include "app/setup/exit_status.h"
#include "sync/cycle_outcome.h"

namespace zv::app {

struct Settings;

using RunClock = std::chrono::steady_clock;

// What the run goes by: the settings' interval and deadlines, the service manager's watchdog and
// --cycles. Every time the policy keeps derives from these.
struct RunRules {
    std::chrono::milliseconds interval{};
    // The deadlines of one call, zero for none: the production connect (each host) and every
    // later wait for the production server; the ERP login, and each ERP statement.
    std::chrono::seconds mysqlConnect{};
    std::chrono::seconds mysqlWait{};
    std::chrono::seconds erpLogin{};
    std::chrono::seconds erpWait{};
    // The service manager's watchdog period; zero when none listens.
    std::chrono::microseconds watchdog{};
    std::optional<int> cycles;  // end after this many cycles, failed ones included
};

// The rules of the settings; the watchdog is the service manager's to add.
RunRules RulesFor(const Settings& settings, std::optional<int> cycles);

// A running job that has not got on for this long is stuck; zero when some call waits without
// limit, and nothing counts as stuck.
std::chrono::milliseconds StuckAfter(const RunRules& rules);
// How long a cluster's lease lasts from each cycle that writes: long enough that a holder whose
// calls keep their deadlines writes again before it runs out.
std::chrono::seconds LeaseTerm(const RunRules& rules);
// How often the watchdog hears a beat while cycles happen; zero when it does not listen.
std::chrono::milliseconds BeatPeriod(const RunRules& rules);
// How long a stop signal waits for a running job before the program leaves it behind: the
// server rolls back a transaction whose session went away.
inline constexpr std::chrono::milliseconds kStopGrace{2000};

// What the policy carries from one decision to the next.
struct RunMemory {
    enum class Job { None, Configuring, Cycle };

    Job running = Job::None;
    bool configured = false;                 // the configuration step ended, however
    RunClock::time_point due{};              // when the next cycle is due
    std::chrono::milliseconds lastPause{0};  // the pause that set `due`
    std::chrono::milliseconds backOff{0};    // the last pause after a failure; zero: none failed
    int quietRetries = 0;   // cycles in a row rolled back and tried again without a word
    bool failOver = false;  // the next cycle starts on the next host
    bool standby = false;   // another synchroniser holds the production database
    int cyclesEnded = 0;
    int errorsShown = 0;
    unsigned long progress = 0;       // the progress count last seen
    RunClock::time_point movedAt{};   // when it last moved, or the running job started
    unsigned long beatProgress = 0;   // the count at the last beat
    RunClock::time_point nextBeat{};  // when the watchdog hears next
    std::optional<RunClock::time_point> abandonAt;  // the running job is left behind then
    bool ending = false;                            // no further job starts
    bool stopping = false;                 // the service manager heard that the program stops
    bool left = false;                     // the program ended: nothing follows
    ExitStatus status = ExitStatus::Done;  // once the program ends
};

// What happened, with the progress count of the running job as its calls counted it.
struct RunEvent {
    enum class Kind {
        Started,     // the program started: the configuration step is to run
        Configured,  // the configuration step ended; `failure` says why it failed
        CycleEnded,  // a cycle ended, however: `outcome`
        Tick,        // the time asked for came (or something else woke the loop)
        StopAsked,
    };
    RunEvent(Kind k = Kind::Tick) : kind(k) {}  // NOLINT: a kind alone is an event

    Kind kind;
    unsigned long progress = 0;
    std::optional<std::string> failure;  // Configured
    CycleOutcome outcome;                // CycleEnded
    bool signalled = false;              // StopAsked: by a signal or a service's stop
};

// What to do now, and when to be woken next.
struct RunAction {
    enum class Start { Nothing, Configuration, Cycle };
    enum class Leave { No, End, Abandon };

    Start start = Start::Nothing;
    bool failOver = false;          // Start::Cycle: first close the link and go to the next host
    bool configured = false;        // the configuration step ended: show the window, say ready
    std::optional<CycleEnd> ended;  // CycleEnded: how it ended and how long until the next one
    // For the error box and standard error, in this order: an error, then a notice that
    // stops nothing (the rows a cycle held back or let go).
    std::vector<std::string> shown;
    bool standbyBegan = false;                   // say once that another synchroniser writes
    bool beat = false;                           // the watchdog hears that cycles happen
    bool stopping = false;                       // the service manager hears that the program stops
    bool closing = false;                        // the program ends once the running job returns
    Leave leave = Leave::No;                     // with RunMemory::status
    std::optional<RunClock::time_point> wakeAt;  // none: nothing is due but a happening
};

struct RunDecision {
    RunMemory memory;
    RunAction action;
};

// The one place that decides: which job starts and when (the interval, a back-off after
// failures, on the next host after a lost link, in rhythm after a cycle that found nothing), how a
// cycle's outcome reads, what is shown, when the watchdog hears a beat, when a job is stuck or
// left behind, and whether and with which status the program ends. Pure: the same memory, event
// and time give the same decision.
RunDecision Decide(const RunRules& rules, const RunMemory& memory, const RunEvent& event,
                   RunClock::time_point now);

}  // namespace zv::app
