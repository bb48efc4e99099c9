#pragma once

#include <cstdint>

namespace zv {

// Date-times travel as OLE Automation dates: days since 1899-12-30 with the time of day as
// fraction; below zero the whole part names the day and the fraction, taken without its sign,
// the time of day.
struct CivilDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::uint32_t nanosecond = 0;
};

double OleFromCivil(const CivilDateTime& t);

// The calendar day that a Date field keeps of `v`: rounded to the millisecond (halves to even),
// then the time of day dropped. Throws zv::Error for a value that names no day.
std::int64_t OleDayOf(double v);

CivilDateTime CivilFromOleDay(std::int64_t day);

}  // namespace zv
