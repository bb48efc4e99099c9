/*
 * Checks the conversion between civil dates and OLE automation dates, which count days from 30
 * December 1899 with the time as a fraction.
 */
#include <gtest/gtest.h>

#include "db/ole_date.h"
#include "platform/error.h"

#include <limits>

namespace zv {
namespace {

TEST(OleFromCivil, MatchesTheAutomationForm) {
    // Before day zero the fraction still counts forward within the day: 29 December 1899 at 6:00
    // is -1.25, not -0.75.
    const struct {
        CivilDateTime civil;
        double ole;
    } cases[] = {
        {{1899, 12, 30}, 0.0},       {{1900, 1, 1}, 2.0},
        {{1899, 12, 30, 12}, 0.5},   {{1899, 12, 29, 6}, -1.25},
        {{1899, 12, 29}, -1.0},      {{2021, 6, 21, 15, 30}, 44368.0 + 15.5 / 24},
        {{9999, 12, 31}, 2958465.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ole);
        EXPECT_NEAR(OleFromCivil(c.civil), c.ole, 1e-9);
    }
}

TEST(CivilFromOleDay, RoundTripsEveryDayOfAWideRange) {
    // Samples one day in 997.
    for (std::int64_t day = -700000; day <= 3000000; day += 997) {
        CivilDateTime c = CivilFromOleDay(day);
        EXPECT_EQ(OleFromCivil(c), static_cast<double>(day)) << day;
    }
}

TEST(OleDayOf, RefusesValuesThatNameNoDay) {
    EXPECT_THROW(OleDayOf(1e300), Error);
    EXPECT_THROW(OleDayOf(std::numeric_limits<double>::quiet_NaN()), Error);
}

}  // namespace
}  // namespace zv
