#pragma once

#include <chrono>
#include <string>

namespace zv {

// What bringing one table in step with the ERP did to it.
struct TableCounts {
    long long kept = 0;
    long long deleted = 0;
    long long inserted = 0;
    bool rewritten = false;  // cleared and written in full
};

// What one cycle did, as far as it got: for the --verbose line, the window, the metrics and the
// service status. How it ended is the outcome's (sync/cycle_outcome.h).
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
};

}  // namespace zv
