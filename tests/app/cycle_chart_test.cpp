// The texts of the scales of the window's chart of the last hour.
#include "app/desktop/cycle_chart.h"

#include <gtest/gtest.h>

#include "tests/app/qt_print.h"

namespace zv::app {
namespace {

TEST(CycleChart, ScalesAndTheirTexts) {
    // Each top is the first of 1, 2, 5, 10, 20, 50 and so on that is not below the value: 26 is
    // above 20 and gets 50. Zero still gets 1, so a scale has a height.
    const std::pair<long long, long long> tops[] = {{0, 1},      {1, 1},      {2, 2},   {3, 5},
                                                    {5, 5},      {6, 10},     {11, 20}, {26, 50},
                                                    {999, 1000}, {1001, 2000}};
    for (const auto& [value, top] : tops)
        EXPECT_EQ(ScaleTop(value), top) << value;
    EXPECT_EQ(DurationText(850), "850 ms");
    // Seconds keep one decimal only where it says something: 1240 ms is 1.2 s, 20000 ms just 20 s.
    EXPECT_EQ(DurationText(1240), "1.2 s");
    EXPECT_EQ(DurationText(20000), "20 s");
    EXPECT_EQ(RowsText(1), "1 row");
    EXPECT_EQ(RowsText(50), "50 rows");
    EXPECT_EQ(RowsText(2000), "2k rows");
    EXPECT_EQ(RowsText(5000000), "5M rows");
}

}  // namespace
}  // namespace zv::app
