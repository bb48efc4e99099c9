/*
 * Gathers the program's state into one WindowView of finished texts and colours, so that a toolkit
 * has nothing left to decide. ViewOf takes the band from the phase, the table figures from the
 * last report if there is one, and the chart from the history up to `now`. It builds the view
 * afresh on each call and keeps nothing.
 */
#include "app/view/window_view.h"

namespace zv::app {

namespace {

Rgb PhaseColour(SyncState::Phase phase) {
    switch (phase) {
        case SyncState::Phase::Waiting:
            return {0x2e, 0x7d, 0x32};
        case SyncState::Phase::Running:
            return {0x15, 0x65, 0xc0};
        case SyncState::Phase::Standby:
            return {0x5f, 0x63, 0x68};
        case SyncState::Phase::Retrying:
            return {0xc6, 0x28, 0x28};
    }
    return {};
}

std::string FigureText(long long figure) {
    // A negative figure marks one the table does not have; zero is a real count and is shown as
    // "0".
    return figure < 0 ? "–" : std::to_string(figure);
}

}  // namespace

WindowView ViewOf(const SyncState& state, WallClock::time_point now) {
    WindowView view;
    view.state = PhaseTitle(state);
    view.band = PhaseColour(state.phase);
    view.bandText = {0xff, 0xff, 0xff};
    view.error = ErrorText(state);
    view.errorStands = state.phase == SyncState::Phase::Retrying;
    view.lastCycle = LastCycleText(state);
    view.nextCycle = NextCycleText(state);
    view.server = state.last && !state.last->report.node.empty() ? state.last->report.node
                                                                 : "not written to yet";
    view.heldBack = HeldBackText(state);
    for (std::size_t t = 0; t < kProductionTables.size(); ++t) {
        const ProductionTable& table = kProductionTables[t];
        TableRowView& row = view.tables[t];
        const TableCounts* synced = state.last ? SyncedCounts(state.last->report, table) : nullptr;
        row.name = std::string(table.name) + (synced && synced->rewritten ? " (rewritten)" : "");
        // Before the first cycle only the name is set, which leaves the figures as empty texts
        // rather than dashes.
        if (!state.last)
            continue;
        for (std::size_t f = 0; f < kFigures.size(); ++f)
            row.figures[f] = FigureText(FigureOf(state.last->report, table, kFigures[f]));
    }
    view.chart = ChartOf(state.history, now);
    return view;
}

}  // namespace zv::app
