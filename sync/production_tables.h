#pragma once

#include <array>
#include <string_view>

#include "sync/cycle_keys.h"
#include "sync/cycle_report.h"

namespace zv {

// The production tables a cycle writes and what it tells of each: the one definition from
// which the window's table, the metrics, the --verbose line, the dry run and the checks derive.
// A table is either brought in step with the ERP (rows kept, deleted, inserted) or merged into
// (rows added, and for some rows changed).
struct ProductionTable {
    std::string_view name;
    // In step with the ERP: its counts and keys, and why a cycle may leave it as it is.
    TableCounts CycleReport::*synced = nullptr;
    TableKeys CycleKeys::*syncedKeys = nullptr;
    std::string_view unreached = {};
    // Merged into: the rows added and changed, their keys, and how a line names them.
    long long CycleReport::*added = nullptr;
    std::vector<std::string> CycleKeys::*addedKeys = nullptr;
    std::string_view addedNoun = {};  // "articles": "added 2 articles"
    long long CycleReport::*changed = nullptr;
    std::vector<std::string> CycleKeys::*changedKeys = nullptr;
    std::string_view changedOne = {};   // "description changed"
    std::string_view changedMany = {};  // "descriptions changed"
};

inline constexpr std::array<ProductionTable, 5> kProductionTables = {{
    {.name = "pedidospendientes",
     .synced = &CycleReport::snapshot,
     .syncedKeys = &CycleKeys::snapshot},
    {.name = "pedidostmp",
     .synced = &CycleReport::staging,
     .syncedKeys = &CycleKeys::staging,
     .unreached = "no header read"},
    {.name = "articulos",
     .added = &CycleReport::articles,
     .addedKeys = &CycleKeys::articles,
     .addedNoun = "articles",
     .changed = &CycleReport::descriptions,
     .changedKeys = &CycleKeys::descriptions,
     .changedOne = "description changed",
     .changedMany = "descriptions changed"},
    {.name = "pedidos",
     .added = &CycleReport::orders,
     .addedKeys = &CycleKeys::orders,
     .addedNoun = "orders"},
    {.name = "lineaspedidos",
     .added = &CycleReport::orderLines,
     .addedKeys = &CycleKeys::orderLines,
     .addedNoun = "order lines"},
}};

// Their names, for the checks that go through every table a cycle writes.
inline constexpr std::array<std::string_view, kProductionTables.size()> kCycleTables = [] {
    std::array<std::string_view, kProductionTables.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kProductionTables[i].name;
    return names;
}();

// What the cycle of `report` did to `table`; a synced table it did not reach (no pending line,
// or no header for the staging table) has no counts.
const TableCounts* SyncedCounts(const CycleReport& report, const ProductionTable& table);

// A figure of one table, as the window's table shows it.
enum class Figure { Kept, Deleted, Inserted, Changed };
inline constexpr std::array<Figure, 4> kFigures = {Figure::Kept, Figure::Deleted, Figure::Inserted,
                                                   Figure::Changed};
// The figure of `table` in the cycle of `report`; -1 where the table has no such figure or the
// cycle did not reach it. Inserted counts the rows a merge added.
long long FigureOf(const CycleReport& report, const ProductionTable& table, Figure figure);

// One kind of statement on one table, as the metrics count the rows they wrote.
struct WrittenRows {
    std::string_view table;
    std::string_view operation;  // "delete", "insert", "update"
    long long rows = 0;
};
// Every statement a cycle may write with, in the tables' order, with what `report` wrote.
std::vector<WrittenRows> RowsWritten(const CycleReport& report);
// All rows `report` wrote.
long long RowsWrittenInAll(const CycleReport& report);

}  // namespace zv
