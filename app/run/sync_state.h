#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/run/cycle_history.h"
#include "platform/local_time.h"
#include "sync/cycle_report.h"
#include "sync/held_back.h"

namespace zv::app {

// What the synchroniser is doing, as the window and the service manager show it.
struct SyncState {
    enum class Phase { Waiting, Running, Standby, Retrying };
    // The last cycle that ended without an error.
    struct LastCycle {
        WallClock::time_point at;
        CycleReport report;  // all it did, table by table, and the server it wrote to
    };

    Phase phase = Phase::Waiting;
    std::string step;                 // Running: the step under way, as the cycle names it
    bool closing = false;             // the program ends when the running cycle returns
    std::string error;                // Retrying: the error's text as the box shows it
    WallClock::time_point errorAt{};  // Retrying: when the error came
    std::string holder;               // Standby: who holds the production database, when known
    std::optional<LastCycle> last;
    std::vector<HeldRow> heldBack;  // rows left out of every cycle until they go through
    std::optional<WallClock::time_point> next;  // when the next cycle is due; none while one runs
    CycleHistory history;                       // the last hour's cycles
};

struct CycleEnd;

// What a cycle's end changes in the state: the phase, the error, the last cycle, the rows held
// back, the hour's chart. `standby` is whether the program stands by after it; `took` how long
// it ran.
void Record(SyncState& state, const CycleEnd& end, bool standby, WallClock::time_point at,
            std::chrono::milliseconds took);

// "waiting", "running a cycle", "standby, connection 42 holds the production database",
// "retrying after an error: TEXT".
std::string PhaseText(const SyncState& state);
// The state in a few words, for the window's banner: "waiting", "running a cycle: reading the
// pending lines", "standby, connection 42 holds the production database", "retrying after an
// error"; and "closing when this cycle ends" while a close waits for the cycle.
std::string PhaseTitle(const SyncState& state);
// "2026-05-04 12:00:05 SQL Error: ..." while an error stands, "none" otherwise.
std::string ErrorText(const SyncState& state);
// "2026-05-04 12:00:05, 12 lines and 4 headers read, 15 rows added, on db2:3306", or
// "none yet".
std::string LastCycleText(const SyncState& state);
// "at 12:00:15", "now" while a cycle runs.
std::string NextCycleText(const SyncState& state);
// "none", or "1 order line and 2 orders since 2026-05-04 12:00:05": the rows held back now and
// when the first of them was.
std::string HeldBackText(const SyncState& state);
// All of it in one line, for the service manager's status.
std::string StatusLine(const SyncState& state);

}  // namespace zv::app
