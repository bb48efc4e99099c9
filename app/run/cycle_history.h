#pragma once

#include <array>
#include <chrono>

#include "platform/local_time.h"

namespace zv::app {

// The cycles of the last hour, for the window's chart, in slots of half a minute: bounded
// however short the interval.
class CycleHistory {
  public:
    static constexpr int kSlots = 120;
    static constexpr int kSlotSeconds = 30;
    enum class Outcome { Done, Standby, Failed };
    struct Slot {
        int cycles = 0;
        int failed = 0;
        int standby = 0;
        long long longestMs = 0;  // the longest cycle's duration
        long long rows = 0;       // rows written, all cycles of the slot together
    };

    void Add(WallClock::time_point at, std::chrono::milliseconds duration, long long rows,
             Outcome outcome);
    // The hour up to the slot `now` falls in, oldest slot first.
    std::array<Slot, kSlots> Hour(WallClock::time_point now) const;

  private:
    static long long Number(WallClock::time_point at);

    std::array<Slot, kSlots> slots_{};
    std::array<long long, kSlots> numbers_ = [] {
        std::array<long long, kSlots> none{};
        none.fill(-1);
        return none;
    }();
};

}  // namespace zv::app
