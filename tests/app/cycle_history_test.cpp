// The last hour's cycles for the window's chart, in half-minute slots, and the texts of its
// scales.
#include "app/cycle_history.h"

#include <gtest/gtest.h>

#include "app/cycle_chart.h"
#include "tests/app/qt_print.h"

namespace zv::app {
namespace {

using std::chrono::milliseconds;
using Outcome = CycleHistory::Outcome;

TEST(CycleHistory, KeepsTheLastHourInHalfMinutesWhateverTheInterval) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1777896000);  // on a slot's start
    CycleHistory history;
    history.Add(start, milliseconds(40), 3, Outcome::Done);
    history.Add(start.addSecs(10), milliseconds(90), 2, Outcome::Done);
    history.Add(start.addSecs(29), milliseconds(20), 0, Outcome::Failed);
    history.Add(start.addSecs(30), milliseconds(5), 0, Outcome::Standby);
    // Many short cycles in one slot stay one slot.
    for (int i = 0; i < 1000; ++i)
        history.Add(start.addSecs(95), milliseconds(1), 1, Outcome::Done);

    auto hour = history.Hour(start.addSecs(95));
    const auto& last = hour[CycleHistory::kSlots - 1];
    EXPECT_EQ(last.cycles, 1000);
    EXPECT_EQ(last.rows, 1000);
    const auto& first = hour[CycleHistory::kSlots - 4];
    EXPECT_EQ(first.cycles, 3);
    EXPECT_EQ(first.failed, 1);
    EXPECT_EQ(first.longestMs, 90);
    EXPECT_EQ(first.rows, 5);
    const auto& standby = hour[CycleHistory::kSlots - 3];
    EXPECT_EQ(standby.standby, 1);
    EXPECT_EQ(hour[CycleHistory::kSlots - 2].cycles, 0);

    // An hour later the first slot is gone, and a slot used again starts empty.
    hour = history.Hour(start.addSecs(3600));
    EXPECT_EQ(hour[CycleHistory::kSlots - 1].cycles, 0);
    EXPECT_EQ(hour[0].standby, 1);  // start + 30 s, the oldest still within the hour
    EXPECT_EQ(hour[2].cycles, 1000);
    int cycles = 0;
    for (const auto& slot : hour)
        cycles += slot.cycles;
    EXPECT_EQ(cycles, 1 + 1000);
    history.Add(start.addSecs(3600), milliseconds(7), 4, Outcome::Done);
    hour = history.Hour(start.addSecs(3600));
    EXPECT_EQ(hour[CycleHistory::kSlots - 1].cycles, 1);
    EXPECT_EQ(hour[CycleHistory::kSlots - 1].longestMs, 7);
}

TEST(CycleChart, ScalesAndTheirTexts) {
    const std::pair<long long, long long> tops[] = {{0, 1},      {1, 1},      {2, 2},   {3, 5},
                                                    {5, 5},      {6, 10},     {11, 20}, {26, 50},
                                                    {999, 1000}, {1001, 2000}};
    for (const auto& [value, top] : tops)
        EXPECT_EQ(ScaleTop(value), top) << value;
    EXPECT_EQ(DurationText(850), "850 ms");
    EXPECT_EQ(DurationText(1240), "1.2 s");
    EXPECT_EQ(DurationText(20000), "20 s");
    EXPECT_EQ(RowsText(1), "1 row");
    EXPECT_EQ(RowsText(50), "50 rows");
    EXPECT_EQ(RowsText(2000), "2k rows");
    EXPECT_EQ(RowsText(5000000), "5M rows");
}

TEST(RowsWritten, CountsEveryDeleteInsertAndChange) {
    CycleReport r;
    r.snapshot = {100, 3, 4, false};
    r.staging = {50, 1, 2, false};
    r.articles = 5;
    r.descriptions = 6;
    r.orders = 7;
    r.orderLines = 8;
    EXPECT_EQ(RowsWritten(r), 3 + 4 + 1 + 2 + 5 + 6 + 7 + 8);
}

}  // namespace
}  // namespace zv::app
