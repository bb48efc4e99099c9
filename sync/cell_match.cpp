/*
 * Compares and hashes cells by one rule: equal bytes match at once, and the numeric kinds also
 * match by parsed value.
 */
#include "sync/cell_match.h"

#include <cstdint>
#include <functional>

#include "db/text.h"

namespace zv {

namespace {

template <typename T>
bool SameNumber(std::string_view a, std::string_view b) {
    const auto x = ParseNumber<T>(a);
    const auto y = ParseNumber<T>(b);
    // Text that does not parse matches nothing here; only equal bytes can match it.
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
        if (const auto whole = ParseNumber<std::int64_t>(*cell))
            return std::hash<std::int64_t>{}(*whole);
    } else if (kind == Kind::Float) {
        // -0 and 0 compare equal, so both hash as 0.0.
        if (const auto number = ParseNumber<double>(*cell))
            return std::hash<double>{}(*number == 0 ? 0.0 : *number);
    }
    // Numeric cells that fail to parse also end here, as they match only byte for byte.
    return std::hash<std::string_view>{}(*cell);
}

}  // namespace zv
