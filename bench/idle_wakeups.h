#pragma once

#include <chrono>

namespace zv::bench {

struct BenchSetup;

// What the program without the window does between two cycles with nothing pending.
struct IdleWakeups {
    std::chrono::seconds span{0};  // watched, starting a second after its first cycle
    long wakeups = 0;              // context switches of all its threads meanwhile
    long beats = 0;                // "WATCHDOG=1" it sent to the service manager meanwhile
    long otherMessages = 0;        // anything else it sent there meanwhile
};

// Runs the program without the window (`setup.program`) with a minute between cycles and
// watches it for `span` after its first cycle; then ends it with SIGTERM. With a `watchdog`, as
// under a service manager: a notification socket of the bench's own, read all along, and that
// period as WATCHDOG_USEC; without, as outside one.
IdleWakeups MeasureIdleWakeups(const BenchSetup& setup, std::chrono::microseconds watchdog,
                               std::chrono::seconds span);

}  // namespace zv::bench
