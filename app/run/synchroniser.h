#pragma once

#include <functional>
#include <string>

#include "app/run/backoff.h"
#include "app/run/cycle_end.h"
#include "app/setup/settings.h"
#include "app/setup/site_links.h"
#include "sync/cycle.h"

namespace zv {
class CodePage;
}

namespace zv::app {

// Owns both connections, the lock and the cycle, and acts on what each cycle comes to: it fails
// over to the next host, counts the quiet retries and paces the next attempt. It knows nothing
// of timers, threads or windows; whoever schedules it runs it on one thread at a time.
class Synchroniser {
  public:
    // Both connections closed; `warn` hears a note that stops nothing.
    Synchroniser(const Settings& settings, const CodePage& ansi,
                 std::function<void(const std::string&)> warn);

    // Reads config.ini and opens both connections; throws what stopped it.
    void Configure();
    // One cycle and what follows from it; never throws.
    CycleEnd RunCycle(const Cycle::Pace& pace);

    ErpConnection& Erp() { return links_.erp; }
    ProductionConnection& Production() { return links_.production; }

  private:
    Settings settings_;
    const CodePage& ansi_;
    std::function<void(const std::string&)> warn_;
    SiteLinks links_;
    Cycle cycle_;
    Backoff backoff_;
    int quietRetries_ = 0;  // cycles in a row rolled back and tried again without a word
};

}  // namespace zv::app
