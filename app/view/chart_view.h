#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/run/cycle_history.h"
#include "app/view/colour.h"

namespace zv::app {

// One half minute's bar: its slot from the left (0 the oldest), its height as a part of the
// row's height (1 for a failed half minute, which stands out whatever it wrote), its colour.
struct ChartBar {
    int slot = 0;
    double height = 0;
    Rgb colour;
};

// One row of bars against a scale that holds the largest: its name, the scale's top and half
// as texts at the lines they name.
struct ChartRow {
    std::string name;
    Rgb nameColour;
    std::string top;
    std::string half;
    std::vector<ChartBar> bars;  // half minutes without a cycle have none
};

// A mark of the time axis: `minutesAgo` from the right end.
struct AxisMark {
    int minutesAgo = 0;
    std::string text;
};

// The last hour's cycles as the window's chart shows them: how long the cycles took (the
// longest of each half minute) and how many rows they wrote, failed half minutes in red,
// those that stood by in grey.
struct ChartView {
    std::string title;
    std::string failedLegend;
    Rgb failedColour;
    std::string standbyLegend;
    Rgb standbyColour;
    std::array<ChartRow, 2> rows;
    std::array<AxisMark, 5> axis;
};

ChartView ChartOf(const CycleHistory& history, WallClock::time_point now);

// A bar's height in pixels in a row of `rowHeight` pixels: at least 2, so that a half minute
// with a cycle never vanishes.
int BarPixels(const ChartBar& bar, int rowHeight);

// The top of a scale that holds `value`: 1, 2 or 5 times a power of ten.
long long ScaleTop(long long value);

// "850 ms", "1.2 s", "12 s"; "1 row", "12 rows", "1.5k rows", "2M rows".
std::string DurationText(long long ms);
std::string RowsText(long long rows);

}  // namespace zv::app
