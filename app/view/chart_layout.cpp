/*
 * Computes where each part of the two-row history chart goes, in whole pixels, and draws nothing
 * itself. It first splits the height between heading, rows and axis, then places the legends, each
 * row's bars and scale texts, and last the axis marks. Text width comes from the caller's
 * function, so the layout depends on no toolkit.
 */
#include "app/view/chart_layout.h"

#include <algorithm>
#include <cmath>

namespace zv::app {

namespace {

// The designed sizes, at 96 dpi.
constexpr int kLabelWidth = 96;  // left of the bars: what a row shows
constexpr int kAxisHeight = 16;  // under the bars: the time axis
constexpr int kGap = 8;          // between the two rows
constexpr int kLegendGap = 16;   // between the two legends
constexpr int kTickWidth = 100;  // an axis mark's text

}  // namespace

ChartLayout LayOut(const ChartView& chart, int width, int height, int lineHeight, double scale,
                   const std::function<int(const std::string&)>& textWidth) {
    const auto s = [scale](int designed) {
        return static_cast<int>(std::lround(designed * scale));
    };
    ChartLayout layout;
    // The last pixel column and row are the frame's.
    const int right = width - 1;
    const int bottom = height - 1;
    const int labelWidth = s(kLabelWidth);
    const int axisHeight = s(kAxisHeight);
    const int gap = s(kGap);
    const int barsLeft = labelWidth;
    const int barsWidth = right - barsLeft;
    const int rowsTop = lineHeight + 2;
    // Height 200 with line height 16 and scale 1 gives (199 - 18 - 16 - 8) / 2 = 78 pixels a row;
    // the division drops an odd pixel.
    const int rowHeight = (bottom - rowsTop - axisHeight - gap) / 2;
    // Returning here leaves the layout marked empty, so no box with a negative size gets out.
    if (barsWidth <= 0 || rowHeight <= 0)
        return layout;
    layout.empty = false;

    const PixelRect heading{barsLeft, 0, barsWidth, lineHeight};
    PixelRect standby = heading;
    // Both legends are right-aligned, so the standby box ends short of the failed legend's text
    // plus a gap, which keeps them apart.
    standby.width -= textWidth(chart.failedLegend) + s(kLegendGap);
    layout.heading = {{
        {chart.title, heading},
        {chart.failedLegend, heading, Align::Right, chart.failedColour},
        {chart.standbyLegend, standby, Align::Right, chart.standbyColour},
    }};

    const double slotWidth = static_cast<double>(barsWidth) / CycleHistory::kSlots;
    for (std::size_t r = 0; r < chart.rows.size(); ++r) {
        const ChartRow& row = chart.rows[r];
        const int top = rowsTop + static_cast<int>(r) * (rowHeight + gap);
        PlacedRow& placed = layout.rows[r];
        placed.name = {row.name, {0, top, labelWidth - 8, rowHeight}, Align::Left, row.nameColour};
        placed.plot = {barsLeft, top, barsWidth, rowHeight};
        placed.middle = top + rowHeight / 2;
        for (const ChartBar& bar : row.bars) {
            // Both edges are truncated from the same slot boundaries, so rounding never
            // accumulates along the row. With slots 2.5 pixels wide the boundaries fall at 0, 2
            // and 5: slot 0 is 1 pixel wide at offset 1, slot 1 is 2 wide at offset 3. The spare
            // pixel separates neighbours, and the minimum of 1 keeps narrow bars visible.
            const int left = barsLeft + static_cast<int>(bar.slot * slotWidth) + 1;
            const int barWidth = std::max(1, static_cast<int>((bar.slot + 1) * slotWidth) -
                                                 static_cast<int>(bar.slot * slotWidth) - 1);
            const int barHeight = BarPixels(bar, rowHeight - 1);
            placed.bars.push_back(
                {{left, top + rowHeight - barHeight, barWidth, barHeight}, bar.colour});
        }
        // The scale, inside the plot at the lines it names.
        placed.top = {row.top, {barsLeft + 4, top + 1, barsWidth - 4, rowHeight - 1}};
        placed.half = {
            row.half,
            {barsLeft + 4, placed.middle + 1, barsWidth - 4, rowHeight - rowHeight / 2 - 1}};
    }

    // The time axis: an hour ago on the left, now on the right.
    const int axisTop = rowsTop + 2 * rowHeight + gap + 2;
    const int tick = s(kTickWidth);
    for (const AxisMark& mark : chart.axis) {
        // With bars from 96 and 600 wide, the mark for 30 minutes ago lands at 396. Its 100-pixel
        // box is centred there, from 346, while the end marks align inwards to stay within the
        // bars' span.
        const int x = barsLeft + barsWidth * (60 - mark.minutesAgo) / 60;
        const Align align = mark.minutesAgo == 60  ? Align::Left
                            : mark.minutesAgo == 0 ? Align::Right
                                                   : Align::Centre;
        const int left = align == Align::Left ? x : align == Align::Right ? x - tick : x - tick / 2;
        layout.axis.push_back(
            {mark.text, {left, axisTop, tick, std::min(axisHeight, height - axisTop)}, align});
    }
    return layout;
}

}  // namespace zv::app
