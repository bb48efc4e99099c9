#pragma once

#include <optional>
#include <string>

#include "app/sync_state.h"
#include "sync/cycle_report.h"

namespace zv::app {

// Hears of the end of every cycle: its report, or none when it failed, and the milliseconds
// until the next one is due.
class CycleListener {
  public:
    virtual ~CycleListener() = default;
    virtual void CycleEnded(const std::optional<CycleReport>& report, int nextIn) = 0;
    // A cycle started or ended: what the program does now.
    virtual void StateChanged(const SyncState& /*state*/) {}
    // Another synchroniser holds the production database, and this one did not stand by before.
    virtual void StandbyBegan(const std::string& /*holder*/) {}
};

}  // namespace zv::app
