/*
 * Folds the end of a cycle into the shared state, and turns that state into the texts that people
 * read. Record is the one function here that writes; the others take the state as const and derive
 * their text anew on each call. The phase decides which fields count: the error matters only while
 * retrying and the step only while running, so a stale value elsewhere doesn't show.
 */
#include "app/run/sync_state.h"

#include <algorithm>

#include "app/run/cycle_end.h"
#include "app/setup/error_text.h"
#include "sync/production_tables.h"

namespace zv::app {

namespace {

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

long long RowsAdded(const CycleReport& report) {
    long long added = 0;
    for (const ProductionTable& table : kProductionTables) {
        // `added` is a pointer to a member of CycleReport; a table where it is null has no such
        // count and adds nothing to the sum.
        if (table.added)
            added += report.*table.added;
    }
    return added;
}

}  // namespace

void Record(SyncState& state, const CycleEnd& end, bool standby, WallClock::time_point at,
            std::chrono::milliseconds took) {
    using Ending = CycleEnding;
    const CycleReport& report = end.outcome.report;
    state.step.clear();
    switch (end.ending) {
        case Ending::Failed:
            state.phase = SyncState::Phase::Retrying;
            // An error without a failure record still goes through ErrorBoxText, with an empty
            // message.
            state.error = ErrorBoxText(end.outcome.failure ? end.outcome.failure->message : "");
            state.errorAt = at;
            // `took` is used here alone; the other entries in the history take their length from
            // the report. The last cycle and the rows held back stay as they were.
            state.history.Add(at, took, 0, CycleHistory::Outcome::Failed);
            break;
        case Ending::RolledBack:
            // Tried again at the next tick without a word.
            state.phase = standby ? SyncState::Phase::Standby : SyncState::Phase::Waiting;
            break;
        case Ending::Written:
        case Ending::Standby:
            // The ending decides whether the holder is taken over, but the argument `standby`
            // decides everything below, the phase included.
            if (end.Is(Ending::Standby))
                state.holder = end.outcome.lease.who;
            // A failed or rolled back cycle keeps what was held back before it; one that stands
            // by holds nothing back, the writer does.
            state.heldBack = standby ? std::vector<HeldRow>{} : end.outcome.heldBack.rows;
            // A cycle that stands by doesn't replace the last one, so LastCycleText goes on
            // telling of the last cycle recorded here without standby.
            if (!standby)
                state.last = SyncState::LastCycle{at, report};
            state.history.Add(
                at, report.duration, RowsWrittenInAll(report),
                standby ? CycleHistory::Outcome::Standby : CycleHistory::Outcome::Done);
            state.phase = standby ? SyncState::Phase::Standby : SyncState::Phase::Waiting;
            state.error.clear();
            break;
    }
}

std::string PhaseText(const SyncState& state) {
    switch (state.phase) {
        case SyncState::Phase::Waiting:
            return "waiting";
        case SyncState::Phase::Running:
            return "running a cycle";
        case SyncState::Phase::Standby:
            return "standby, " +
                   (state.holder.empty() ? std::string("another connection") : state.holder) +
                   " holds the production database";
        case SyncState::Phase::Retrying:
            return "retrying after an error: " + state.error;
    }
    return {};
}

std::string PhaseTitle(const SyncState& state) {
    if (state.closing)
        return "closing when this cycle ends";
    if (state.phase == SyncState::Phase::Retrying)
        return "retrying after an error";
    // An empty step, as Record leaves it, would otherwise end the text in a bare colon.
    if (state.phase == SyncState::Phase::Running && !state.step.empty())
        return PhaseText(state) + ": " + state.step;
    return PhaseText(state);
}

std::string ErrorText(const SyncState& state) {
    if (state.phase != SyncState::Phase::Retrying)
        return "none";
    // A default `errorAt`, the clock's epoch, means that no time was recorded; the text then
    // stands without a date.
    const std::string at = state.errorAt == WallClock::time_point{}
                               ? std::string()
                               : LocalTimeText(state.errorAt, "%Y-%m-%d %H:%M:%S ");
    return at + state.error;
}

std::string LastCycleText(const SyncState& state) {
    if (!state.last)
        return "none yet";
    const CycleReport& report = state.last->report;
    std::string text = LocalTimeText(state.last->at, "%Y-%m-%d %H:%M:%S") + ", " +
                       std::to_string(report.lines) + " lines and " +
                       std::to_string(report.headers) + " headers read, " +
                       std::to_string(RowsAdded(report)) + " rows added";
    if (!report.node.empty())
        text += ", on " + report.node;
    return text;
}

std::string NextCycleText(const SyncState& state) {
    // An unset `next` reads as due at once, so the dereference below is reached only with a value.
    if (state.phase == SyncState::Phase::Running || !state.next)
        return "now";
    return "at " + LocalTimeText(*state.next, "%H:%M:%S");
}

std::string HeldBackText(const SyncState& state) {
    if (state.heldBack.empty())
        return "none";
    std::size_t lines = 0;
    // The early return above ensures that there is a front row. Its time starts the search for the
    // earliest.
    WallClock::time_point since = state.heldBack.front().since;
    for (const HeldRow& row : state.heldBack) {
        lines += row.unit == HeldRow::Unit::Line ? 1 : 0;
        since = std::min(since, row.since);
    }
    // Every row whose unit isn't Line counts as an order: three rows with one Line among them give
    // "1 order line and 2 orders".
    const std::size_t orders = state.heldBack.size() - lines;
    std::string text;
    if (lines > 0)
        text = Counted(lines, "order line", "order lines");
    if (orders > 0)
        text += (text.empty() ? "" : " and ") + Counted(orders, "order", "orders");
    return text + " since " + LocalTimeText(since, "%Y-%m-%d %H:%M:%S");
}

std::string StatusLine(const SyncState& state) {
    const bool retrying = state.phase == SyncState::Phase::Retrying;
    // The phase text can carry an error message, so it passes through OneLine before the other
    // parts are appended.
    std::string line = OneLine(PhaseText(state));
    line += "; last cycle: " + LastCycleText(state);
    if (!state.heldBack.empty())
        line += "; held back: " + HeldBackText(state);
    // While a cycle runs the next one is left out, as it would only read "now". After an error the
    // line ends like "; next attempt at 12:00:15".
    if (state.phase != SyncState::Phase::Running)
        line += (retrying ? "; next attempt " : "; next cycle ") + NextCycleText(state);
    return line;
}

}  // namespace zv::app
