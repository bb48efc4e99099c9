#pragma once

#include <array>
#include <string>

#include "app/run/sync_state.h"
#include "app/view/chart_view.h"
#include "app/view/colour.h"
#include "sync/production_tables.h"

namespace zv::app {

// The main window's designed size and font, at 96 dpi; another density scales all alike.
inline constexpr int kDesignDpi = 96;
inline constexpr int kClientWidth = 814;
inline constexpr int kClientHeight = 364;
inline constexpr int kFontPixels = 11;    // Tahoma 8 pt
inline constexpr int kBannerPixels = 18;  // the state band's bold text

// The fixed texts beside the values, in the order the window shows them.
inline constexpr std::array<const char*, 5> kLineLabels = {
    "Last error:", "Last successful cycle:", "Next cycle:", "Production server:", "Held back:"};
inline constexpr std::array<const char*, 1 + kFigures.size()> kTableHeads = {
    "Rows, last cycle", "kept", "deleted", "inserted", "changed"};

// One table's row of the table of rows: its name, then kept, deleted, inserted, changed ("–"
// where the table has no such figure; empty before the first cycle).
struct TableRowView {
    std::string name;
    std::array<std::string, kFigures.size()> figures;
};

// Everything the main window shows, whichever toolkit draws it: the state on a coloured band,
// the error while one stands, the last successful cycle and the next one, the production
// server, the rows held back, the last cycle's rows table by table and the chart of the last
// hour.
struct WindowView {
    std::string state;
    Rgb band;  // the band's colour tells the state before its words are read
    Rgb bandText;
    std::string error;
    bool errorStands = false;  // the error line then takes the band's colour
    std::string lastCycle;
    std::string nextCycle;
    std::string server;
    std::string heldBack;
    std::array<TableRowView, kProductionTables.size()> tables;
    ChartView chart;

    // The values beside kLineLabels.
    std::array<const std::string*, kLineLabels.size()> Lines() const {
        return {&error, &lastCycle, &nextCycle, &server, &heldBack};
    }
};

WindowView ViewOf(const SyncState& state, WallClock::time_point now);

}  // namespace zv::app
