// Where the chart's parts go, computed once for both toolkits: inside the area, the bars on
// their plot's floor, the legends apart, the axis from an hour ago to now, all growing with the
// screen's density.
#include "app/view/chart_layout.h"

#include <gtest/gtest.h>

namespace zv::app {
namespace {

// Touching edges count as inside, because x + width is one past the last pixel: a box at x 10, 5
// wide, still fits an outer one that ends at 15.
bool Inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A fixed measure in place of a font's, so that text widths are the same on every machine: "60 min
// ago" takes 60 pixels at every scale.
int SixPixelsAChar(const std::string& text) {
    return 6 * static_cast<int>(text.size());
}

// Three cycles far enough apart for a bar each, counted back from a fixed time so that they fall
// into the same slots on every run. The failed one is the shortest and wrote no rows, so a full
// bar for it can only come from its outcome.
ChartView AnHour() {
    const WallClock::time_point now = WallClock::from_time_t(1'800'000'000);
    CycleHistory history;
    history.Add(now - std::chrono::minutes(59), std::chrono::milliseconds(400), 30,
                CycleHistory::Outcome::Done);
    history.Add(now - std::chrono::minutes(20), std::chrono::milliseconds(100), 0,
                CycleHistory::Outcome::Failed);
    history.Add(now, std::chrono::milliseconds(800), 45, CycleHistory::Outcome::Done);
    return ChartOf(history, now);
}

TEST(ChartLayout, PlacesEveryPartInsideTheAreaAndInItsPlace) {
    const ChartView chart = AnHour();
    for (const double scale : {1.0, 1.5, 2.0}) {
        const int width = static_cast<int>(800 * scale);
        const int height = static_cast<int>(200 * scale);
        const int line = static_cast<int>(13 * scale);
        const ChartLayout layout = LayOut(chart, width, height, line, scale, SixPixelsAChar);
        ASSERT_FALSE(layout.empty) << scale;
        const PixelRect area{0, 0, width, height};
        const PixelRect& first = layout.rows[0].plot;
        const PixelRect& second = layout.rows[1].plot;
        EXPECT_EQ(first.x, static_cast<int>(96 * scale)) << scale;
        EXPECT_EQ(second.y, first.y + first.height + static_cast<int>(8 * scale)) << scale;
        // These two pixels do not grow with the scale, nor do the eight between a name and its
        // plot; the gap between the two rows does, as 8, 12 and 16.
        EXPECT_EQ(first.y, line + 2);
        for (const PlacedRow& row : layout.rows) {
            EXPECT_TRUE(Inside(row.plot, area)) << scale;
            EXPECT_EQ(row.middle, row.plot.y + row.plot.height / 2);
            EXPECT_EQ(row.name.box.x + row.name.box.width + 8, row.plot.x);
            ASSERT_EQ(row.bars.size(), 3u) << scale;
            for (const PlacedBar& bar : row.bars) {
                EXPECT_TRUE(Inside(bar.box, row.plot)) << scale;
                EXPECT_EQ(bar.box.y + bar.box.height, row.plot.y + row.plot.height);  // the floor
            }
            // The oldest on the left, now on the right; the failed half minute full height.
            EXPECT_LT(row.bars[0].box.x, row.bars[1].box.x);
            EXPECT_LT(row.bars[1].box.x, row.bars[2].box.x);
            // The newest bar may stop short of the plot's right edge by a hundredth of its width
            // and a pixel, so 8 pixels for a plot 700 wide.
            EXPECT_GE(row.bars[2].box.x + row.bars[2].box.width,
                      row.plot.x + row.plot.width - row.plot.width / 100 - 1);
            // A full bar leaves the plot's top pixel free.
            EXPECT_EQ(row.bars[1].box.height, row.plot.height - 1);
            EXPECT_TRUE(Inside(row.top.box, row.plot));
            EXPECT_TRUE(Inside(row.half.box, row.plot));
            EXPECT_EQ(row.half.box.y, row.middle + 1);
        }
        // The standby legend ends before the failed one's text begins.
        const auto& [title, failed, standby] = layout.heading;
        EXPECT_EQ(title.box.x, first.x);
        EXPECT_EQ(failed.align, Align::Right);
        // The failed legend is aligned right, so its text starts its own width before the box's
        // right edge, not at box.x.
        EXPECT_LE(standby.box.x + standby.box.width,
                  failed.box.x + failed.box.width - SixPixelsAChar(failed.text));
        ASSERT_EQ(layout.axis.size(), 5u);
        EXPECT_EQ(layout.axis.front().text, "60 min ago");
        EXPECT_EQ(layout.axis.front().box.x, first.x);
        EXPECT_EQ(layout.axis.front().align, Align::Left);
        EXPECT_EQ(layout.axis.back().box.x + layout.axis.back().box.width, first.x + first.width);
        EXPECT_EQ(layout.axis.back().align, Align::Right);
        for (const PlacedText& mark : layout.axis) {
            EXPECT_EQ(mark.box.y, second.y + second.height + 2);
            EXPECT_LE(mark.box.y + mark.box.height, height);
        }
    }
}

TEST(ChartLayout, TooSmallAnAreaDrawsNothing) {
    // At scale 1 the plots start at x 96, so a width of 90 leaves them no room.
    EXPECT_TRUE(LayOut(AnHour(), 90, 200, 13, 1.0, SixPixelsAChar).empty);
    // The heading's 15 pixels and the gap of 8 between the rows leave 7 of the 30 for two plots
    // and the axis.
    EXPECT_TRUE(LayOut(AnHour(), 800, 30, 13, 1.0, SixPixelsAChar).empty);
}

}  // namespace
}  // namespace zv::app
