#include "app/run/synchroniser.h"

#include <algorithm>

#include "app/setup/site_config.h"

namespace zv::app {

Synchroniser::Synchroniser(const Settings& settings, const CodePage& ansi,
                           std::function<void(const std::string&)> warn)
    : settings_(settings),
      ansi_(ansi),
      warn_(std::move(warn)),
      links_(settings_),
      cycle_(links_.erp, links_.production, links_.lock, ansi_) {}

void Synchroniser::Configure() {
    ConfigureConnections(settings_, ansi_, links_.production, links_.erp, warn_);
    links_.production.Open();
    links_.erp.Open();
}

CycleOutcome Synchroniser::Run(const Cycle::Progress& progress) {
    return cycle_.Run(progress);
}

void Synchroniser::FailOver() {
    links_.production.Failover();
}

RunRules RulesFor(const Settings& settings, std::optional<int> cycles) {
    RunRules rules;
    rules.interval = settings.interval;
    rules.cycles = cycles;
    const std::chrono::seconds deadlines[] = {settings.mysqlConnectTimeout, settings.mysqlTimeout,
                                              settings.erpLoginTimeout, settings.erpTimeout};
    // A step may make several calls between two signs of life, each within its deadline: only
    // well past the longest deadline is a cycle stuck. A call without deadline may wait for
    // ever, and then nothing counts as stuck.
    const auto none = std::chrono::seconds(0);
    if (std::find(std::begin(deadlines), std::end(deadlines), none) == std::end(deadlines)) {
        const auto longest = *std::max_element(std::begin(deadlines), std::end(deadlines));
        rules.stuckAfter =
            std::max<std::chrono::milliseconds>(std::chrono::minutes(2), 3 * longest);
    }
    return rules;
}

}  // namespace zv::app
