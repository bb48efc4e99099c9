#pragma once

#include <chrono>
#include <vector>

#include "bench/cycle_line.h"

namespace zv::bench {

struct BenchSetup;

// The program's process as it stood when a cycle's summary line arrived.
struct CycleSample {
    CycleLine line;
    long peakKiB = 0;                  // VmHWM: the most resident at once so far
    long pssKiB = 0;                   // its proportional set size at that moment
    std::chrono::microseconds cpu{0};  // of all its threads so far
};

// Runs the program for `cycles` cycles `interval` ms apart and samples it at each completed
// cycle's line, while it waits for the next one: the last cycle's sample would race the
// process's exit, so it is left out. The interval must outlast reading /proc.
std::vector<CycleSample> SampledRun(const BenchSetup& setup, int cycles, int interval);

}  // namespace zv::bench
