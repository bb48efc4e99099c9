#pragma once

#include "platform/progress_sink.h"
#include "sync/cycle.h"
#include "sync/cycle_outcome.h"

namespace zv::app {

// The work the driver runs on its worker, one call at a time: the configuration step and the
// cycles. The synchroniser is the real one.
class CycleRunner {
  public:
    virtual ~CycleRunner() = default;
    // Reads config.ini and opens both connections; throws what stopped it.
    virtual void Configure() = 0;
    // One cycle. Whatever it throws, of whatever type, counts as a failed cycle.
    virtual CycleOutcome Run(const Cycle::Progress& progress) = 0;
    // The next cycle goes to the next production host.
    virtual void FailOver() = 0;

    // Every call of the runner's connections counts here, the configuration step's included; the
    // driver reads it from its own thread. The runner owns it, so that it outlives every
    // connection that counts on it, a lease ended as the runner goes included.
    ProgressSink& Progress() { return progress_; }

  private:
    ProgressSink progress_;
};

}  // namespace zv::app
