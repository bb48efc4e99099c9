#pragma once

#include <string>
#include <string_view>

namespace zv {

// A table or column name as it must stand in a statement: in backticks only when it is not a
// plain word or is a reserved word.
std::string QuoteIdentifier(std::string_view name);

// At most 15 significant digits with "." whatever the locale; `value` must be finite.
std::string FloatLiteral(double value);

// 'YYYY-MM-DD' of the day an OLE date names.
std::string DateLiteral(double ole);

// 'YYYY-MM-DD HH:MM:SS.mmm' of an OLE date-time.
std::string DateTimeLiteral(double ole);

}  // namespace zv
