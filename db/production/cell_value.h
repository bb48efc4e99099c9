#pragma once

#include <string_view>

#include "db/kind.h"
#include "db/production/production_column_kind.h"
#include "db/value.h"

namespace zv {

// The value of one cell as the server sends it in text form, for a column of kind `kind`.
// Text that does not read as the kind (a zero date, say) gives NULL.
Value CellValue(const MysqlColumnFacts& column, Kind kind, std::string_view cell);

}  // namespace zv
