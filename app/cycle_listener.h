#pragma once

#include <optional>

#include "app/cycle_summary.h"

namespace zv::app {

// Hears of the end of every cycle: its summary, or none when it failed.
class CycleListener {
  public:
    virtual ~CycleListener() = default;
    virtual void CycleEnded(const std::optional<CycleSummary>& summary, bool timerEnabled) = 0;
};

}  // namespace zv::app
