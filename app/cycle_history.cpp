/*
 * Keeps the figures of recent cycles in a ring of slots. Add finds a slot by the time's slot
 * number modulo the ring's size, and numbers_ remembers which number each slot was last filled
 * for. Hour compares those numbers, so slots left over from an earlier round are passed over
 * without any clean-up.
 */
#include "app/cycle_history.h"

#include <algorithm>
#include <numeric>

namespace zv::app {

long long RowsWritten(const CycleReport& report) {
    const auto rows = WrittenRows(report);
    return std::accumulate(rows.begin(), rows.end(), 0LL);
}

qint64 CycleHistory::Number(const QDateTime& at) {
    // Second 1000 falls in slot number 33, which covers seconds 990 to 1019.
    return at.toSecsSinceEpoch() / kSlotSeconds;
}

void CycleHistory::Add(const QDateTime& at, std::chrono::milliseconds duration, long long rows,
                       Outcome outcome) {
    const qint64 number = Number(at);
    const auto index = static_cast<std::size_t>(number % kSlots);
    Slot& slot = slots_[index];
    // The place still holds an older round, as number 120 shares index 0 with number 0, so it is
    // emptied before counting.
    if (numbers_[index] != number) {
        slot = Slot{};
        numbers_[index] = number;
    }
    ++slot.cycles;
    slot.failed += outcome == Outcome::Failed ? 1 : 0;
    slot.standby += outcome == Outcome::Standby ? 1 : 0;
    slot.longestMs = std::max<qint64>(slot.longestMs, duration.count());
    slot.rows += rows;
}

std::array<CycleHistory::Slot, CycleHistory::kSlots> CycleHistory::Hour(
    const QDateTime& now) const {
    std::array<Slot, kSlots> hour{};
    const qint64 last = Number(now);
    for (int i = 0; i < kSlots; ++i) {
        // With last at 200, i runs from number 81 at index 81 to number 200 at index 80.
        const qint64 number = last - (kSlots - 1) + i;
        // The second modulo keeps the index from going negative for times before the epoch.
        const auto index = static_cast<std::size_t>(((number % kSlots) + kSlots) % kSlots);
        if (numbers_[index] == number)
            hour[static_cast<std::size_t>(i)] = slots_[index];
    }
    return hour;
}

}  // namespace zv::app
