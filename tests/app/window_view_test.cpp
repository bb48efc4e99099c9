// What the window shows, whichever toolkit draws it: the chart's bars and scales, and the
// table of rows before and after a cycle.
#include "app/view/window_view.h"

#include <gtest/gtest.h>

namespace zv::app {
namespace {

constexpr Rgb kRed{0xd0, 0x21, 0x21};
constexpr Rgb kGrey{0x8a, 0x8a, 0x8a};

// Beyond the chart's own scale tests: the rounding at the edges of each unit.
TEST(ChartView, TextsRoundAtTheEdgesOfTheirUnits) {
    const std::pair<long long, const char*> durations[] = {
        {0, "0 ms"}, {999, "999 ms"}, {1000, "1.0 s"}, {9940, "9.9 s"}, {10999, "10 s"}};
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(DurationText(ms), text) << ms;
    const std::pair<long long, const char*> rows[] = {{0, "0 rows"},
                                                      {999, "999 rows"},
                                                      {1500, "1.5k rows"},
                                                      {12345, "12.3k rows"},
                                                      {1234567, "1.23M rows"}};
    for (const auto& [count, text] : rows)
        EXPECT_EQ(RowsText(count), text) << count;
}

// Half minutes without a cycle have no bar; a failed one is full height in red whatever it
// wrote, one that only stood by is grey; the others stand against a scale holding the largest.
TEST(ChartView, BarsTakeTheirHeightAndColourFromTheHalfMinute) {
    const WallClock::time_point now = WallClock::from_time_t(1'800'000'000);
    CycleHistory history;
    using std::chrono::milliseconds;
    using std::chrono::minutes;
    history.Add(now - minutes(30), milliseconds(400), 30, CycleHistory::Outcome::Done);
    history.Add(now - minutes(20), milliseconds(100), 0, CycleHistory::Outcome::Failed);
    history.Add(now - minutes(10), milliseconds(50), 0, CycleHistory::Outcome::Standby);
    history.Add(now, milliseconds(800), 45, CycleHistory::Outcome::Done);
    const ChartView chart = ChartOf(history, now);

    const ChartRow& time = chart.rows[0];
    EXPECT_EQ(time.name, "Cycle time");
    EXPECT_EQ(time.top, "1.0 s");
    EXPECT_EQ(time.half, "500 ms");
    ASSERT_EQ(time.bars.size(), 4u);
    EXPECT_EQ(time.bars.back().slot, CycleHistory::kSlots - 1);  // now, at the right end
    EXPECT_DOUBLE_EQ(time.bars[0].height, 0.4);
    EXPECT_DOUBLE_EQ(time.bars[1].height, 1.0);
    EXPECT_EQ(time.bars[1].colour, kRed);
    EXPECT_EQ(time.bars[2].colour, kGrey);
    EXPECT_NE(time.bars[3].colour, kRed);
    EXPECT_LT(time.bars[0].slot, time.bars[1].slot);

    const ChartRow& rows = chart.rows[1];
    EXPECT_EQ(rows.top, "50 rows");
    EXPECT_DOUBLE_EQ(rows.bars[3].height, 0.9);
    EXPECT_DOUBLE_EQ(rows.bars[1].height, 1.0);  // failed, though it wrote nothing
    // A bar never vanishes, and a full one fills its row.
    EXPECT_EQ(BarPixels(rows.bars[2], 100), 2);
    EXPECT_EQ(BarPixels(rows.bars[1], 100), 100);
}

TEST(WindowView, TheTableOfRowsIsEmptyBeforeTheFirstCycleAndDashesWhatATableHasNot) {
    SyncState state;
    WindowView view = ViewOf(state, WallClock::now());
    EXPECT_EQ(view.state, "waiting");
    EXPECT_EQ(view.server, "not written to yet");
    EXPECT_EQ(*view.Lines().back(), "none");  // beside "Held back:"
    for (const TableRowView& row : view.tables) {
        EXPECT_FALSE(row.name.empty());
        for (const std::string& figure : row.figures)
            EXPECT_EQ(figure, "") << row.name;
    }

    CycleReport report;
    report.node = "db1:3306";
    report.lines = 3;
    report.headers = 1;
    report.snapshot = {1, 0, 2, false};
    report.staging = {0, 0, 1, true};
    report.articles = 4;
    state.last = SyncState::LastCycle{WallClock::now(), report};
    state.phase = SyncState::Phase::Retrying;
    state.error = "SQL Error: Lost connection.";
    view = ViewOf(state, WallClock::now());
    EXPECT_EQ(view.server, "db1:3306");
    state.heldBack = {{HeldRow::Unit::Header, "E1/A/2026/7", "pedidos", "r", WallClock::now()}};
    view = ViewOf(state, WallClock::now());
    EXPECT_EQ(kLineLabels.back(), std::string("Held back:"));
    EXPECT_TRUE(view.Lines().back()->starts_with("1 order since ")) << *view.Lines().back();
    EXPECT_TRUE(view.errorStands);
    EXPECT_EQ(view.tables[1].name, "pedidostmp (rewritten)");
    EXPECT_EQ(view.tables[0].figures, (std::array<std::string, 4>{"1", "0", "2", "–"}));
    EXPECT_EQ(view.tables[2].figures, (std::array<std::string, 4>{"–", "–", "4", "0"}));
    EXPECT_NE(view.band, ViewOf(SyncState{}, WallClock::now()).band);
}

}  // namespace
}  // namespace zv::app
