/*
 * Turns the text of one MySQL cell into the value type its kind calls for: whole number, double,
 * OLE date or UTF-16 string. CellValue picks the reader by kind. The numeric and date readers must
 * use up the whole cell; if they can't, the result is an empty Value, not an error.
 */
#include "db/production/cell_value.h"

#include <charconv>
#include <cstdint>

#include "db/ole_date.h"
#include "db/text.h"

namespace zv {

namespace {

template <typename T>
bool Parse(std::string_view text, T& out) {
    // from_chars stops at the first character that doesn't fit, so the end is compared as well:
    // "12abc" is refused, as are empty text and a number too large for T.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads "<digits><sep>" from the front of `text`.
bool Take(std::string_view& text, std::size_t digits, char separator, int& out) {
    // A failed call may already have removed the digits from the text, so callers give up instead
    // of trying another format on the rest.
    if (text.size() < digits || !Parse(text.substr(0, digits), out))
        return false;
    text.remove_prefix(digits);
    if (separator == '\0')
        return true;
    if (text.empty() || text.front() != separator)
        return false;
    text.remove_prefix(1);
    return true;
}

// Seconds with their fraction: "SS" or "SS.ffffff".
bool TakeSeconds(std::string_view text, int& second, std::uint32_t& nanosecond) {
    const std::string_view whole = text.substr(0, 2);
    if (whole.size() != 2 || !Parse(whole, second))
        return false;
    text.remove_prefix(2);
    nanosecond = 0;
    if (text.empty())
        return true;
    // Ten characters are the point and nine digits, the finest a nanosecond count can hold.
    if (text.front() != '.' || text.size() > 10)
        return false;
    std::uint32_t fraction = 0;
    if (!Parse(text.substr(1), fraction))
        return false;
    // Scales the digits to nanoseconds: ".5" is read as 5 and multiplied by ten eight times,
    // giving 500000000.
    for (std::size_t digits = text.size() - 1; digits < 9; ++digits)
        fraction *= 10;
    nanosecond = fraction;
    return true;
}

Value DateValue(std::string_view text, bool withTime) {
    CivilDateTime t;
    if (!Take(text, 4, '-', t.year) || !Take(text, 2, '-', t.month) ||
        !Take(text, 2, withTime ? ' ' : '\0', t.day)) {
        return {};
    }
    // Zero dates and zero parts name no day.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
        return {};
    if (withTime) {
        if (!Take(text, 2, ':', t.hour) || !Take(text, 2, ':', t.minute) ||
            !TakeSeconds(text, t.second, t.nanosecond)) {
            return {};
        }
    } else if (!text.empty()) {
        // Anything after the day, such as a time, makes the cell unreadable as a Date.
        return {};
    }
    return OleFromCivil(t);
}

// "[-]H...H:MM:SS[.f]" as a fraction of a day.
Value TimeValue(std::string_view text) {
    // The sign is taken off first and applied to the finished sum. "-00:30:00" would otherwise
    // lose it, as its hours are zero.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const auto colon = text.find(':');
    int hours = 0, minutes = 0, seconds = 0;
    std::uint32_t nanosecond = 0;
    // The hours run to the first colon and may pass 23: "36:00:00" gives 1.5 days.
    if (colon == std::string_view::npos || !Parse(text.substr(0, colon), hours))
        return {};
    text.remove_prefix(colon + 1);
    if (!Take(text, 2, ':', minutes) || !TakeSeconds(text, seconds, nanosecond))
        return {};
    const double day = (hours * 3600.0 + minutes * 60.0 + seconds + nanosecond / 1e9) / 86400.0;
    return negative ? -day : day;
}

// BIT columns arrive as big-endian bytes.
Value BitValue(std::string_view bytes) {
    std::int64_t value = 0;
    // The unsigned loop variable keeps bytes above 127 from being sign-extended; the bytes 1 and 2
    // give 258.
    for (unsigned char b : bytes)
        value = (value << 8) | b;
    return value;
}

}  // namespace

Value CellValue(const MysqlColumnFacts& column, Kind kind, std::string_view cell) {
    switch (kind) {
        case Kind::Bytes:
        case Kind::VarBytes:
        case Kind::Blob: {
            // No byte kind among the values: each byte becomes one code unit.
            std::u16string bytes;
            bytes.reserve(cell.size());
            for (unsigned char b : cell)
                bytes.push_back(b);
            return bytes;
        }
        case Kind::Boolean:
        case Kind::SmallInt:
        case Kind::Word:
        case Kind::Integer:
        case Kind::LargeInt:
        case Kind::AutoInc: {
            // Must come before the parse, since these raw bytes are not decimal digits.
            if (column.type == MYSQL_TYPE_BIT)
                return BitValue(cell);
            std::int64_t whole = 0;
            if (Parse(cell, whole))
                return whole;
            return {};
        }
        case Kind::Float:
        case Kind::BCD:
        case Kind::FMTBcdField: {
            double number = 0;
            if (Parse(cell, number))
                return number;
            return {};
        }
        case Kind::Date:
            return DateValue(cell, false);
        case Kind::DateTime:
            return DateValue(cell, true);
        case Kind::Time:
            return TimeValue(cell);
        default:
            // The remaining kinds, memos and Guid among them, are taken as UTF-8 text.
            return Utf16FromUtf8(cell);
    }
}

}  // namespace zv
