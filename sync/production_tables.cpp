/*
 * Turns a cycle's report into figures for each production table, driven by the member pointers in
 * kProductionTables. A table with `synced` set has a whole set of counts; the others have an
 * `added` counter and perhaps a `changed` one.
 */
#include "sync/production_tables.h"

namespace zv {

// Null says the table was not synced in this cycle, which differs from a sync that counted zero
// rows.
const TableCounts* SyncedCounts(const CycleReport& report, const ProductionTable& table) {
    if (!table.synced || report.lines <= 0)
        return nullptr;
    // The staging table is left as it is when no header came.
    if (table.synced == &CycleReport::staging && report.headers <= 0)
        return nullptr;
    return &(report.*table.synced);
}

// Gives -1 where a figure does not apply, so that 0 remains a real count.
long long FigureOf(const CycleReport& report, const ProductionTable& table, Figure figure) {
    if (table.synced) {
        const TableCounts* counts = SyncedCounts(report, table);
        if (!counts)
            return -1;
        switch (figure) {
            case Figure::Kept:
                return counts->kept;
            case Figure::Deleted:
                return counts->deleted;
            case Figure::Inserted:
                return counts->inserted;
            case Figure::Changed:
                return -1;
        }
        return -1;
    }
    // Without `synced`, `added` must be set, since it is followed unchecked.
    if (figure == Figure::Inserted)
        return report.*table.added;
    if (figure == Figure::Changed && table.changed)
        return report.*table.changed;
    return -1;
}

// Reads the counters directly, without the test in SyncedCounts, so every table gets its entries
// even when nothing was written.
std::vector<WrittenRows> RowsWritten(const CycleReport& report) {
    std::vector<WrittenRows> rows;
    for (const ProductionTable& table : kProductionTables) {
        if (table.synced) {
            const TableCounts& counts = report.*table.synced;
            rows.push_back({table.name, "delete", counts.deleted});
            rows.push_back({table.name, "insert", counts.inserted});
            continue;
        }
        rows.push_back({table.name, "insert", report.*table.added});
        if (table.changed)
            rows.push_back({table.name, "update", report.*table.changed});
    }
    return rows;
}

long long RowsWrittenInAll(const CycleReport& report) {
    long long all = 0;
    for (const WrittenRows& rows : RowsWritten(report))
        all += rows.rows;
    return all;
}

}  // namespace zv
