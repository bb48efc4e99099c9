#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <variant>

namespace zv {

// One cell of a row: NULL, text (UTF-16), a whole number, or a binary64 number
// (floats, decimals, and date-times in the OLE Automation form).
using Value = std::variant<std::monostate, std::u16string, std::int64_t, double>;

inline bool IsNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// A total order of values: NULL first, then by alternative; text by UTF-16 code unit, which is
// the order of code points for text without surrogates.
inline std::weak_ordering CompareValues(const Value& a, const Value& b) {
    if (a.index() != b.index())
        return a.index() <=> b.index();
    if (const auto* text = std::get_if<std::u16string>(&a))
        return text->compare(std::get<std::u16string>(b)) <=> 0;
    if (const auto* whole = std::get_if<std::int64_t>(&a))
        return *whole <=> std::get<std::int64_t>(b);
    if (const auto* number = std::get_if<double>(&a)) {
        const double other = std::get<double>(b);
        return *number < other   ? std::weak_ordering::less
               : other < *number ? std::weak_ordering::greater
                                 : std::weak_ordering::equivalent;
    }
    return std::weak_ordering::equivalent;
}

}  // namespace zv
