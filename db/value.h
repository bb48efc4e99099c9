#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zv {

// One cell of a row: NULL, text (UTF-16), a whole number, or a binary64 number
// (floats, decimals, and date-times in the OLE Automation form).
using Value = std::variant<std::monostate, std::u16string, std::int64_t, double>;

}  // namespace zv
