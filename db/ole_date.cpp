/*
 * Converts between calendar dates and OLE day numbers by way of a day count from 1970-01-01. Both
 * directions reckon in 400-year eras whose years begin in March, which puts the leap day last.
 */
#include "db/ole_date.h"

#include <cmath>

#include "db/round_half_even.h"
#include "platform/error.h"

namespace zv {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kOleEpoch = -25'569;

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

double OleFromCivil(const CivilDateTime& t) {
    const std::int64_t day =
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
        kOleEpoch;
    const double time =
        (t.hour * 3600.0 + t.minute * 60.0 + t.second + t.nanosecond / 1e9) / 86400.0;
    // Below zero the time is subtracted: 1899-12-29 06:00 is day -1 and becomes -1.25.
    return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

std::int64_t OleDayOf(double v) {
    const double ms = RoundHalfEven(v * static_cast<double>(kMsPerDay));
    // Beyond a few million years no calendar day is meant.
    if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
        throw Error("Invalid date value", Error::Kind::BadData);
    // Division truncates toward zero, which suits negative dates: -1.25 gives day -1, not -2.
    return static_cast<std::int64_t>(ms) / kMsPerDay;
}

CivilDateTime CivilFromOleDay(std::int64_t day) {
    // Day 0 becomes 693899: era 4, year 299 of the era, day 304 of the March year, hence 30
    // December 1899.
    std::int64_t z = day + kOleEpoch + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    CivilDateTime t;
    t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    return t;
}

}  // namespace zv
