#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "db/kind.h"

namespace zv {

// A cell of a stored row as the server sends it in text form; none for NULL.
using StoredCell = std::optional<std::string_view>;

// Whether a stored cell of a column of `kind` holds the value a wanted cell stands for. Text
// and days compare byte for byte (letter case and trailing blanks count, whatever the column's
// collation); whole numbers and numbers by value when their bytes differ, so "1.50" is 1.5 and
// -0 is 0. NULL is never a wanted value.
bool SameCell(Kind kind, StoredCell stored, std::string_view wanted);

// A hash of a cell that agrees with SameCell.
std::size_t HashCell(Kind kind, StoredCell cell);

}  // namespace zv
