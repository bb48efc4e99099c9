/*
 * Keeps cycle figures in a ring indexed by the half-minute's number since the epoch, modulo the
 * ring's size. Beside each slot stands the number it was filled for, which lets Add and Hour tell
 * current figures from old ones without any clean-up pass.
 */
#include "app/run/cycle_history.h"

#include <algorithm>

namespace zv::app {

long long CycleHistory::Number(WallClock::time_point at) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
    return static_cast<long long>(seconds) / kSlotSeconds;
}

void CycleHistory::Add(WallClock::time_point at, std::chrono::milliseconds duration, long long rows,
                       Outcome outcome) {
    const long long number = Number(at);
    const auto index = static_cast<std::size_t>(number % kSlots);
    Slot& slot = slots_[index];
    // Half-minutes 5 and 125 share index 5: the first cycle of the later one clears what the
    // earlier one left.
    if (numbers_[index] != number) {
        slot = Slot{};
        numbers_[index] = number;
    }
    ++slot.cycles;
    slot.failed += outcome == Outcome::Failed ? 1 : 0;
    slot.standby += outcome == Outcome::Standby ? 1 : 0;
    slot.longestMs = std::max<long long>(slot.longestMs, duration.count());
    slot.rows += rows;
}

std::array<CycleHistory::Slot, CycleHistory::kSlots> CycleHistory::Hour(
    WallClock::time_point now) const {
    std::array<Slot, kSlots> hour{};
    const long long last = Number(now);
    for (int i = 0; i < kSlots; ++i) {
        const long long number = last - (kSlots - 1) + i;
        const auto index = static_cast<std::size_t>(((number % kSlots) + kSlots) % kSlots);
        // A slot whose number differs was last filled in another hour, or never, and stays zero in
        // the result.
        if (numbers_[index] == number)
            hour[static_cast<std::size_t>(i)] = slots_[index];
    }
    return hour;
}

}  // namespace zv::app
