#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "db/kind.h"

namespace zv {

// One column of a production table and the ERP column it is made from. The way the value is
// read follows from the two kinds: text as text, an Integer as itself, a Float as a whole number
// for an Integer column and as itself for a Float one, a DateTime as the day for a Date column.
struct ColumnMap {
    std::string_view target;
    Kind targetKind;  // WideString, Integer, Float or Date
    std::size_t targetSize;
    std::string_view source;
    Kind sourceKind;  // String, WideString, Integer, Float or DateTime
    std::size_t sourceSize;
    bool key;  // part of the key the table's rows are matched by
};

// A production table that follows an ERP query: the one place that says which columns it has,
// where each comes from, and which are its key. The field lists, the copy, the key and the
// tests' expectations all derive from it.
struct TargetTable {
    std::string_view table;     // "pedidospendientes"
    std::string_view name;      // heads the messages about the table, as its dataset did
    std::string_view select;    // "select * from pedidospendientes"
    std::string_view clear;     // "delete from pedidospendientes"
    std::string_view erpName;   // heads the messages about the ERP query
    std::string_view erpQuery;  // its SQL text
    std::span<const ColumnMap> columns;
    std::span<const std::string_view> erpTables;  // what the query reads of the ERP
};

// The snapshot pedidospendientes: one row a pending order line, by the line key.
extern const TargetTable kSnapshotTable;
// The staging table pedidostmp: one row a pending order header, by the order key.
extern const TargetTable kStagingTable;

// The places of the target's key columns among its columns, in their order.
std::vector<std::size_t> KeyColumns(const TargetTable& target);

}  // namespace zv
