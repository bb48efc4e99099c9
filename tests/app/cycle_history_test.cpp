// The last hour's cycles for the window's chart, in half-minute slots, and the texts of its
// scales.
#include "app/run/cycle_history.h"

#include <gtest/gtest.h>

#include "sync/production_tables.h"

namespace zv::app {
namespace {

using std::chrono::milliseconds;
using Outcome = CycleHistory::Outcome;

TEST(CycleHistory, KeepsTheLastHourInHalfMinutesWhateverTheInterval) {
    const WallClock::time_point start = WallClock::from_time_t(1777896000);  // on a slot's start
    CycleHistory history;
    history.Add(start, milliseconds(40), 3, Outcome::Done);
    history.Add(start + std::chrono::seconds(10), milliseconds(90), 2, Outcome::Done);
    history.Add(start + std::chrono::seconds(29), milliseconds(20), 0, Outcome::Failed);
    history.Add(start + std::chrono::seconds(30), milliseconds(5), 0, Outcome::Standby);
    // Many short cycles in one slot stay one slot.
    for (int i = 0; i < 1000; ++i)
        history.Add(start + std::chrono::seconds(95), milliseconds(1), 1, Outcome::Done);

    auto hour = history.Hour(start + std::chrono::seconds(95));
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
    hour = history.Hour(start + std::chrono::seconds(3600));
    EXPECT_EQ(hour[CycleHistory::kSlots - 1].cycles, 0);
    EXPECT_EQ(hour[0].standby, 1);  // start + 30 s, the oldest still within the hour
    EXPECT_EQ(hour[2].cycles, 1000);
    int cycles = 0;
    for (const auto& slot : hour)
        cycles += slot.cycles;
    EXPECT_EQ(cycles, 1 + 1000);
    history.Add(start + std::chrono::seconds(3600), milliseconds(7), 4, Outcome::Done);
    hour = history.Hour(start + std::chrono::seconds(3600));
    EXPECT_EQ(hour[CycleHistory::kSlots - 1].cycles, 1);
    EXPECT_EQ(hour[CycleHistory::kSlots - 1].longestMs, 7);
}

TEST(RowsWritten, CountsEveryDeleteInsertAndChangeTableByTable) {
    CycleReport r;
    r.snapshot = {100, 3, 4, false};
    r.staging = {50, 1, 2, false};
    r.articles = 5;
    r.descriptions = 6;
    r.orders = 7;
    r.orderLines = 8;
    EXPECT_EQ(RowsWrittenInAll(r), 3 + 4 + 1 + 2 + 5 + 6 + 7 + 8);
    std::vector<std::string> rows;
    for (const WrittenRows& w : RowsWritten(r))
        rows.push_back(std::string(w.table) + " " + std::string(w.operation) + " " +
                       std::to_string(w.rows));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "pedidospendientes delete 3", "pedidospendientes insert 4",
                        "pedidostmp delete 1", "pedidostmp insert 2", "articulos insert 5",
                        "articulos update 6", "pedidos insert 7", "lineaspedidos insert 8"}));
}

}  // namespace
}  // namespace zv::app
