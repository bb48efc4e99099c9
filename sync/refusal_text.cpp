/*
 * Cuts the row number and the duplicated entry out of the text of a server's refusal.
 */
#include "sync/refusal_text.h"

#include "db/text.h"

namespace zv {

std::optional<std::size_t> RowNumber(std::string_view text) {
    constexpr std::string_view kAtRow = " at row ";
    // The last match counts, since quoted data earlier in the text may hold the same words.
    const std::size_t at = text.rfind(kAtRow);
    if (at == std::string_view::npos)
        return std::nullopt;
    return ParseNumber<std::size_t>(text.substr(at + kAtRow.size()));
}

std::optional<std::string> DuplicateEntry(std::string_view text) {
    const std::size_t begin = text.find(kDuplicateEntry);
    if (begin == std::string_view::npos)
        return std::nullopt;
    const std::size_t from = begin + kDuplicateEntry.size();
    // Sought from the end, as the entry itself may contain quotes.
    const std::size_t end = text.rfind("' for key");
    if (end == std::string_view::npos || end < from)
        return std::nullopt;
    return std::string(text.substr(from, end - from));
}

}  // namespace zv
