#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "db/production/production_connection.h"
#include "sync/cycle_report.h"

namespace zv::bench {

class OdbcLink;
class MysqlLink;

// What one cycle did, as the program's --verbose line tells it.
struct CycleCounts {
    std::int64_t lines = 0;
    std::int64_t headers = 0;
    std::int64_t articles = 0;
    std::int64_t orders = 0;
    std::int64_t orderLines = 0;
    TableCounts snapshot;  // the program's only
    TableCounts staging;
    std::chrono::microseconds duration{0};

    bool SameWork(const CycleCounts& o) const {
        return lines == o.lines && headers == o.headers && articles == o.articles &&
               orders == o.orders && orderLines == o.orderLines;
    }
};

// How the floor sends the copied rows: as the program does, in multi-row INSERTs inside one
// transaction for the whole cycle; or, for comparison, one INSERT a row, each committed alone.
// Unchanged: the tables already hold every row, and the floor reads them back and writes none.
enum class FloorRows { Batched, OneByOne, Unchanged };

// The program's batch bounds; `bytes` is settled by the server's packet size at the first row.
struct FloorBatch {
    std::size_t wantedBytes = RowBatch{}.bytes;
    std::size_t rows = RowBatch{}.rows;
    std::size_t bytes = 0;
};

// The least a cycle can do over the raw client interfaces: the same ERP queries fetched in
// row arrays, the same production statements with the same literal text in the same order;
// no dataset, field or value layer in between.
CycleCounts FloorCycle(OdbcLink& erp, MysqlLink& production, FloorRows rows);

}  // namespace zv::bench
