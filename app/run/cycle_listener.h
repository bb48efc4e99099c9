#pragma once

#include <string>

#include "app/run/cycle_end.h"
#include "app/run/sync_state.h"

namespace zv::app {

// Hears what the synchroniser does: the end of every cycle, every change of its state, and the
// start of a standby. Called on the thread that schedules the cycles.
class CycleListener {
  public:
    virtual ~CycleListener() = default;
    virtual void CycleEnded(const CycleEnd& end) = 0;
    // A cycle started, moved on a step or ended: what the program does now.
    virtual void StateChanged(const SyncState& /*state*/) {}
    // Another synchroniser holds the production database, and this one did not stand by before.
    virtual void StandbyBegan(const std::string& /*holder*/) {}
};

}  // namespace zv::app
