#pragma once

#include <chrono>

#include "platform/local_time.h"

namespace zv::app {

// Where the driver reads the time: the system's clocks, or a test's that moves when told.
class TimeSource {
  public:
    virtual ~TimeSource() = default;
    // What the policy counts by.
    virtual std::chrono::steady_clock::time_point Now() const = 0;
    // What a person reads: when a cycle ended, when the next is due.
    virtual WallClock::time_point WallNow() const = 0;
};

class SystemTime final : public TimeSource {
  public:
    std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::now();
    }
    WallClock::time_point WallNow() const override { return WallClock::now(); }
};

}  // namespace zv::app
