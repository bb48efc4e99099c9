#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/run/cycle_runner.h"
#include "app/run/run_policy.h"
#include "app/setup/settings.h"
#include "app/setup/site_links.h"
#include "sync/cycle.h"

namespace zv {
class CodePage;
}

namespace zv::app {

// Owns both connections, the lock and the cycle. It knows nothing of timers, threads or
// windows; the driver runs it on one thread at a time and decides what follows each cycle.
class Synchroniser : public CycleRunner {
  public:
    // Both connections closed; `warn` hears a note that stops nothing.
    Synchroniser(const Settings& settings, const CodePage& ansi,
                 std::function<void(const std::string&)> warn);

    void Configure() override;
    CycleOutcome Run(const Cycle::Progress& progress) override;
    void FailOver() override;

    ErpConnection& Erp() { return links_.erp; }
    ProductionConnection& Production() { return links_.production; }

  private:
    Settings settings_;
    const CodePage& ansi_;
    std::function<void(const std::string&)> warn_;
    SiteLinks links_;
    Cycle cycle_;
};

// The rules the driver's policy runs by, from the settings: the interval, and how long a cycle
// may go without getting on before it counts as stuck (longer than any call's deadline).
RunRules RulesFor(const Settings& settings, std::optional<int> cycles);

}  // namespace zv::app
