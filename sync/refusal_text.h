#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// What the production server's text of a refusal tells of the row it refused.

// How the server's text of a duplicate key begins: "Duplicate entry '...' for key ...".
inline constexpr std::string_view kDuplicateEntry = "Duplicate entry '";

// N of a server's "... at row N"; none when the text ends otherwise.
std::optional<std::size_t> RowNumber(std::string_view text);

// The entry of a server's "Duplicate entry '...' for key '...'"; none when the text is not one.
std::optional<std::string> DuplicateEntry(std::string_view text);

}  // namespace zv
