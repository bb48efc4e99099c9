#pragma once

#include <QDateTime>
#include <array>
#include <chrono>

#include "sync/cycle_report.h"

namespace zv::app {

// All the rows a cycle wrote.
long long RowsWritten(const CycleReport& report);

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
        qint64 longestMs = 0;  // the longest cycle's duration
        long long rows = 0;    // rows written, all cycles of the slot together
    };

    void Add(const QDateTime& at, std::chrono::milliseconds duration, long long rows,
             Outcome outcome);

    // The hour up to the slot `now` falls in, oldest slot first.
    std::array<Slot, kSlots> Hour(const QDateTime& now) const;

  private:
    static qint64 Number(const QDateTime& at);

    std::array<Slot, kSlots> slots_{};
    std::array<qint64, kSlots> numbers_ = [] {
        std::array<qint64, kSlots> none{};
        none.fill(-1);
        return none;
    }();
};

}  // namespace zv::app
