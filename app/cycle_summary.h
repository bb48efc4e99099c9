#pragma once

#include <chrono>
#include <optional>

namespace zv::app {

// What one cycle did, for the --verbose line and the service status.
struct CycleSummary {
    int lines = 0;           // pending lines read from the ERP
    int headers = 0;         // pending headers read (0 when the cycle ended before the headers)
    long long articles = 0;  // rows each insert added
    long long orders = 0;
    long long orderLines = 0;
    std::chrono::milliseconds duration{0};
    // Another synchroniser holds the production database: nothing was written.
    bool standby = false;
    std::optional<long long> lockHolder;  // its server connection id, when known
};

}  // namespace zv::app
