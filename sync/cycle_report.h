#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace zv {

// What bringing one table in step with the ERP did to it.
struct TableCounts {
    long long kept = 0;
    long long deleted = 0;
    long long inserted = 0;
    bool rewritten = false;  // cleared and written in full
};

// What one cycle did: for the --verbose line, the window and the service status.
struct CycleReport {
    int lines = 0;           // pending lines read from the ERP
    int headers = 0;         // pending headers read (0 when the cycle ended before the headers)
    long long articles = 0;  // rows each insert added
    long long orders = 0;
    long long orderLines = 0;
    // Article descriptions the update changed.
    long long descriptions = 0;

    TableCounts snapshot;  // pedidospendientes
    TableCounts staging;   // pedidostmp; untouched when no header came
    std::chrono::milliseconds duration{0};
    // The production server the cycle wrote to ("db2:3307"); empty when it never reached one.
    std::string node;
    // A cluster rolled the cycle back for another transaction (a certification conflict, or a
    // node not ready): nothing was written, and the next tick tries again.
    bool conflict = false;
    // Another synchroniser holds the production database: nothing was written.
    bool standby = false;
    std::string holder;  // who it is ("connection 42", "app2 pid 4711"), when known
};

// The rows a cycle wrote, statement by statement: the snapshot's deletes and inserts, the staging
// table's, the articles added and the descriptions changed, the orders and the order lines added.
inline std::array<long long, 8> WrittenRows(const CycleReport& r) {
    return {r.snapshot.deleted, r.snapshot.inserted, r.staging.deleted, r.staging.inserted,
            r.articles,         r.descriptions,      r.orders,          r.orderLines};
}

}  // namespace zv
