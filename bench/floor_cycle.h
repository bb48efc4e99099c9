#pragma once

#include <chrono>
#include <cstdint>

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
    std::chrono::microseconds duration{0};

    bool SameWork(const CycleCounts& o) const {
        return lines == o.lines && headers == o.headers && articles == o.articles &&
               orders == o.orders && orderLines == o.orderLines;
    }
};

// The least a cycle can do over the raw client interfaces: the same ERP queries fetched in
// row arrays, the same production statements with the same literal text, one row at a time,
// in the same order; no dataset, field or value layer in between.
CycleCounts FloorCycle(OdbcLink& erp, MysqlLink& production);

}  // namespace zv::bench
