#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "db/kind.h"
#include "db/value.h"

namespace zv {

// A column of the table a row goes to: its name there and the kind its field has.
struct InsertColumn {
    std::string name;
    Kind kind;
};

// Appends UTF-8 text to `out`, escaped for the connection's character set.
using Escaper = std::function<void(std::string& out, std::string_view utf8)>;

// "INSERT INTO t (a, b) VALUES (...)" with every value as a literal: text through `escape`
// in single quotes, NULL as DEFAULT so the column takes what the table defines. `table` is
// already quoted; doubles must be finite.
std::string InsertStatement(std::string_view table, std::span<const InsertColumn> columns,
                            std::span<const Value> row, const Escaper& escape);

// The same in two parts, for many rows into one table: the head "INSERT INTO t (a, b) VALUES "
// once, then each row's statement written over `statement`, whose room is kept.
std::string InsertHead(std::string_view table, std::span<const InsertColumn> columns);
// Appends one row's values "(...)" as InsertStatement writes them; a multi-row statement is the
// head followed by such groups joined by ",".
void AppendValues(std::string& statement, std::span<const InsertColumn> columns,
                  std::span<const Value> row, const Escaper& escape);
void InsertRow(std::string& statement, std::string_view head, std::span<const InsertColumn> columns,
               std::span<const Value> row, const Escaper& escape);

// The value that a column storing the literal of `value` unchanged gives back: text as the UTF-8
// it is sent as, numbers at the digits of their literal, dates and times as their literal
// names them. Its literal is the literal of `value`. NULL stays NULL (sent as DEFAULT).
Value WrittenValue(const InsertColumn& column, const Value& value);

}  // namespace zv
