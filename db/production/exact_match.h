#pragma once

#include <string>

#include "db/production/insert_statement.h"

namespace zv {

// A column in a comparison that goes by the values the client reads back, whatever
// the column's collation: text by the bytes of its UTF-8 (the order of code points, trailing
// blanks and letter case significant), other columns as they are.
std::string ExactColumn(const InsertColumn& column);

// The literal of a value read back from `column`, to compare with ExactColumn.
void AppendExactLiteral(std::string& out, const InsertColumn& column, const Value& value,
                        const Escaper& escape);
// The same literal to compare with the column itself, by its collation (an index can serve).
void AppendPlainLiteral(std::string& out, const InsertColumn& column, const Value& value,
                        const Escaper& escape);

}  // namespace zv
