#pragma once

#include <functional>
#include <string>

#include "app/run/cycle_runner.h"
#include "app/setup/settings.h"
#include "app/setup/site_links.h"
#include "sync/cycle.h"

namespace zv {
class CodePage;
}

namespace zv::app {

// Owns both connections, the lock and the cycle. It knows nothing of timers, threads or
// windows; the driver runs it on one thread at a time, and the run's policy decides what follows
// each cycle.
class Synchroniser : public CycleRunner {
  public:
    // Both connections closed; `warn` hears a note that stops nothing.
    Synchroniser(const Settings& settings, const CodePage& ansi,
                 std::function<void(const std::string&)> warn);

    void Configure() override;
    CycleOutcome Run(const Cycle::Progress& progress) override;
    void FailOver() override;

  private:
    Settings settings_;
    const CodePage& ansi_;
    std::function<void(const std::string&)> warn_;
    SiteLinks links_;
    Cycle cycle_;
};

// The configuration step on `links`: reads config.ini, then opens the production and the ERP
// connection; throws what stopped it, leaving what came before it done.
void ConfigurationStep(const Settings& settings, const CodePage& ansi, SiteLinks& links,
                       const std::function<void(const std::string&)>& warn);

}  // namespace zv::app
