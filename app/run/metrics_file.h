#pragma once

#include <functional>
#include <string>

#include "app/run/cycle_end.h"
#include "app/run/metrics.h"
#include "app/run/sync_state.h"

namespace zv::app {

// Keeps the metrics file of --metrics-file: written at start and after every cycle, replaced
// atomically and readable by all (it holds no secret, and node_exporter runs as another user).
// A file that cannot be written stops nothing: `warn` hears of it once, and again only after a
// write succeeded in between.
class MetricsFile {
  public:
    MetricsFile(std::string path, std::string config, std::function<void(const std::string&)> warn);

    // `state` as it stands after the cycle.
    void CycleEnded(const CycleEnd& end, const SyncState& state);
    void Write();

  private:
    std::string path_;
    std::function<void(const std::string&)> warn_;
    Metrics metrics_;
    bool failing_ = false;
};

}  // namespace zv::app
