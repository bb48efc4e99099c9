// An order's key as --explain takes it, and the dry run's keys that name the order or its lines.
#include "sync/order_key.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

TEST(OrderKey, ReadsCompanySeriesYearAndNumberAndNothingElse) {
    const auto key = ParseOrderKey("E 1/A/2024/1234");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->company, "E 1");
    EXPECT_EQ(key->series, "A");
    EXPECT_EQ(key->year, 2024);
    EXPECT_EQ(key->number, 1234);
    EXPECT_EQ(OrderKeyText(*key), "E 1/A/2024/1234");
    EXPECT_TRUE(ParseOrderKey("1//2024/1"));  // a series may be empty
    // Beyond production's integers, as an ERP Float holds it.
    EXPECT_EQ(ParseOrderKey("E1/A/2026/3000000000")->number, 3000000000);
    for (const char* bad : {"", "1/A/2024", "1/A/2024/1/2", "/A/2024/1", "1/A/x/1", "1/A/2024/",
                            "1/A/2024/ 1", "1/A/2024/1.0", "1/A/2024/9007199254740993"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseOrderKey(bad));
    }
}

TEST(OrderKey, NamesTheOrderAndItsLinesWhateverBlanksEndTheCodes) {
    const OrderKey key{"E1", "A", 2026, 1001};
    std::string line;
    EXPECT_TRUE(NamesOrder("('E1        ', 'A ', 2026, 1001)", key, &line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(NamesOrder("('E1        ', 'A ', 2026, 1001, 12)", key, &line));
    EXPECT_EQ(line, "12");
    for (const char* other :
         {"('E1        ', 'A ', 2026, 10011)", "('E1', 'B', 2026, 1001, 1)",
          "('E1', 'A', 2025, 1001)", "('E 1', 'A', 2026, 1001)", "('E1', 'A ', 2026, 100)"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(NamesOrder(other, key));
    }
    // Only the blanks that end a code go; a quote in one stays doubled.
    EXPECT_EQ(KeyTextUnpadded("('O''B  ', ' ', 'a b ')"), "('O''B', '', 'a b')");
    EXPECT_TRUE(NamesOrder("('O''B  ', 'A', 1, 2)", OrderKey{"O'B", "A", 1, 2}));
}

}  // namespace
}  // namespace zv
