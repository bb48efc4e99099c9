#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class MysqlSession;
struct TargetTable;

// A target's columns found in its production table as the table is now.
struct TableLayout {
    std::string table;                 // quoted; empty when not one table's columns
    std::vector<std::string> columns;  // the table's, in its order
    std::vector<std::size_t> place;    // of each target column: its place in the table
    std::vector<std::optional<std::size_t>> source;  // of each table column: its target column
    bool everyColumnNamed = true;
};

// Describes the target's table and finds each of the target's columns in it, by name, letter
// case ignored. Throws, under the target's name, for a column that is missing or of another
// kind than the target writes.
TableLayout OpenTable(MysqlSession& session, const TargetTable& target);

}  // namespace zv
