#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/cycle_history.h"
#include "sync/cycle_report.h"

namespace zv::app {

// What the synchroniser is doing, as the window and the service manager show it.
struct SyncState {
    enum class Phase { Waiting, Running, Standby, Retrying };
    // The last cycle that ended without an error.
    struct LastCycle {
        QDateTime at;
        CycleReport report;  // all it did, table by table, and the server it wrote to
    };

    Phase phase = Phase::Waiting;
    QString error;      // Retrying: the error's text as the box shows it
    QDateTime errorAt;  // Retrying: when the error came
    QString holder;     // Standby: who holds the production database, when known
    std::optional<LastCycle> last;
    QDateTime next;        // when the next cycle is due; not valid while one runs
    CycleHistory history;  // the last hour's cycles
};

// "waiting", "running a cycle", "standby, connection 42 holds the production database",
// "retrying after an error: TEXT".
QString PhaseText(const SyncState& state);
// The state in a few words, for the window's banner: "waiting", "running a cycle", "standby,
// connection 42 holds the production database", "retrying after an error".
QString PhaseTitle(const SyncState& state);
// "12:00:05 SQL Error: ..." while an error stands, "none" otherwise.
QString ErrorText(const SyncState& state);
// "2026-05-04 12:00:05, 12 lines and 4 headers read, 15 rows added, on db2:3306", or
// "none yet".
QString LastCycleText(const SyncState& state);
// "at 12:00:15", "now" while a cycle runs.
QString NextCycleText(const SyncState& state);
// All of it in one line, for the service manager's status.
QString StatusLine(const SyncState& state);

}  // namespace zv::app
