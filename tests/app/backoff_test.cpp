#include "app/run/backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace zv::app {
namespace {

// The pauses after a run of failures, a success between them starting over.
TEST(BackoffTest, DoublesFromOneIntervalUpToFiveMinutesAndASuccessStartsOver) {
    struct Case {
        int interval;
        std::vector<int> pauses;  // after the 1st, 2nd, ... failure in a row
    };
    const Case cases[] = {
        {10000, {10000, 20000, 40000, 80000, 160000, 300000, 300000}},
        {100, {100, 200, 400, 800}},
        {200000, {200000, 300000, 300000}},
        // An interval above the ceiling is never shortened.
        {600000, {600000, 600000}},
        {2147483647, {2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        Backoff backoff(c.interval);
        EXPECT_EQ(backoff.Delay(), c.interval);
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < c.pauses.size(); ++i)
                EXPECT_EQ(backoff.Failed(), c.pauses[i]) << c.interval << " failure " << i + 1;
            EXPECT_EQ(backoff.Failures(), static_cast<int>(c.pauses.size()));
            EXPECT_EQ(backoff.Succeeded(), c.interval);
            EXPECT_EQ(backoff.Failures(), 0);
        }
    }
}

}  // namespace
}  // namespace zv::app
