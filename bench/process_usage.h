#pragma once

#include <sys/types.h>

#include <chrono>

namespace zv::bench {

// What a running process uses, from /proc: read it before the process is reaped.

// Its resident set in KiB (VmRSS).
long ResidentKiB(pid_t pid);

// The most it has been resident at once since it started, in KiB (VmHWM).
long PeakResidentKiB(pid_t pid);

// Its proportional set size in KiB (Pss of smaps_rollup): its own pages, and each page it shares
// with other processes divided among them. What a machine's memory pays for one more process.
long ProportionalKiB(pid_t pid);

// How often its threads have gone to sleep or been put off the processor so far (the voluntary
// and involuntary context switches of every thread): each wake-up of a thread ends in one.
long ContextSwitches(pid_t pid);

// User and system time of all its threads so far (utime + stime), in clock ticks of 10 ms.
std::chrono::microseconds CpuTime(pid_t pid);

}  // namespace zv::bench
