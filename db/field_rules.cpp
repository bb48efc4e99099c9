/*
 * Applies the conversions of typed fields to a bare value, with no dataset involved. Problems come
 * back as an empty optional or are worded by the message functions, and raising the error is left
 * to the caller. The text readers return views, so what they point into must outlive the result.
 */
#include "db/field_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "db/round_half_even.h"
#include "db/text.h"
#include "platform/code_page.h"

namespace zv {

namespace {

// A value that holds no text, NULL included, reads as empty.
std::u16string_view TextOf(const Value& value) {
    const auto* text = std::get_if<std::u16string>(&value);
    return text ? std::u16string_view(*text) : std::u16string_view();
}

}  // namespace

std::u16string_view ReadAnsiText(const Value& value, std::size_t size, const CodePage& ansi,
                                 std::u16string& room) {
    const std::u16string_view text = TextOf(value);
    // Text that the code page holds byte for byte within the size comes back as it is.
    if (text.size() <= size && ansi.RoundTrips(text))
        return text;
    std::string bytes = ansi.FromUtf16(text);
    if (bytes.size() > size)
        bytes.resize(size);
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    // From here the view points into room and no longer into the value, so it lasts only until
    // room is next changed or destroyed.
    room = ansi.ToUtf16(bytes);
    return room;
}

std::u16string_view ReadWideText(const Value& value) {
    return UpToNul(TextOf(value));
}

std::int32_t ReadWhole(const Value& value) {
    // Columns an Integer field accepts hold at most 32 bits.
    const auto* whole = std::get_if<std::int64_t>(&value);
    return whole ? static_cast<std::int32_t>(*whole) : 0;
}

double ReadNumber(const Value& value) {
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    return 0;
}

std::optional<std::int32_t> ReadRoundedWhole(const Value& value) {
    const double rounded = RoundHalfEven(ReadNumber(value));
    // The negation also catches NaN, which compares false with both limits; casting it to an
    // integer would be undefined.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

std::u16string_view WriteText(std::u16string_view text, std::size_t size) {
    return CutUtf16(text, size);
}

std::string OutsideIntegerText(std::string_view field, const Value& value) {
    char decimal[32];
    // Prints the number before rounding, with up to 15 significant digits.
    std::snprintf(decimal, sizeof decimal, "%.15g", ReadNumber(value));
    return "Value " + std::string(decimal) + " of field '" + std::string(field) +
           "' is outside the Integer range";
}

std::string NotFiniteText(std::string_view field) {
    return "Field '" + std::string(field) + "' holds no finite number";
}

}  // namespace zv
