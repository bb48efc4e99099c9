#include "sync/cell_match.h"

#include <charconv>
#include <cstdint>
#include <functional>

namespace zv {

namespace {

template <typename T>
std::optional<T> Parse(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

template <typename T>
bool SameNumber(std::string_view a, std::string_view b) {
    const auto x = Parse<T>(a);
    const auto y = Parse<T>(b);
    return x && y && *x == *y;
}

}  // namespace

bool SameCell(Kind kind, StoredCell stored, std::string_view wanted) {
    if (!stored)
        return false;
    if (*stored == wanted)
        return true;
    if (kind == Kind::Integer)
        return SameNumber<std::int64_t>(*stored, wanted);
    if (kind == Kind::Float)
        return SameNumber<double>(*stored, wanted);
    return false;
}

std::size_t HashCell(Kind kind, StoredCell cell) {
    if (!cell)
        return 0x9E3779B9;
    if (kind == Kind::Integer) {
        if (const auto whole = Parse<std::int64_t>(*cell))
            return std::hash<std::int64_t>{}(*whole);
    } else if (kind == Kind::Float) {
        if (const auto number = Parse<double>(*cell))
            return std::hash<double>{}(*number == 0 ? 0.0 : *number);
    }
    return std::hash<std::string_view>{}(*cell);
}

}  // namespace zv
