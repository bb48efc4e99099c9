#pragma once

#include <string>
#include <vector>

#include "sync/production_tables.h"

namespace zv::app {

// What the metrics file tells, gathered cycle by cycle.
struct Metrics {
    std::string config;  // the config.ini path: tells instances on one machine apart
    long long cycles = 0;
    long long failed = 0;
    double lastCycleEnd = 0;  // Unix time in seconds; 0 before the first cycle
    double lastSuccess = 0;   // of the last cycle that ended without an error and wrote
    double lastDuration = 0;  // seconds, of the last cycle that ended without an error
    long long pendingLines = 0;
    long long pendingHeaders = 0;
    bool standby = false;
    long long heldBack = 0;  // rows held back now
    long long holds = 0;     // rows held back for the first time, since the program started
    long long releases = 0;  // held-back rows that went through, since the program started
    // Rows written, statement by statement, since the program started.
    std::vector<WrittenRows> rows = RowsWritten(CycleReport{});
};

// Adds what a cycle that ended without an error did: its rows, its duration, what it read.
void CountCycle(Metrics& metrics, const CycleReport& report);

// The metrics in Prometheus's text exposition format, every name with its HELP and TYPE, every
// sample labelled with the configuration.
std::string MetricsText(const Metrics& metrics);

}  // namespace zv::app
