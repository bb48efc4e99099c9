/*
 * Ties one set of links to one cycle and passes the runner's calls on: configuration to both
 * connections, a run to the cycle, a failover to the production link alone.
 */
#include "app/run/synchroniser.h"

#include "app/setup/site_config.h"

namespace zv::app {

// The links are built from the member copy of the settings and the cycle from the links'
// connections, so the members must stay declared in that order.
Synchroniser::Synchroniser(const Settings& settings, const CodePage& ansi,
                           std::function<void(const std::string&)> warn)
    : settings_(settings),
      ansi_(ansi),
      warn_(std::move(warn)),
      links_(settings_),
      cycle_(links_.erp, links_.production, links_.lock, ansi_) {
    links_.production.Progress(&Progress());
    links_.erp.Progress(&Progress());
}

void Synchroniser::Configure() {
    ConfigurationStep(settings_, ansi_, links_, warn_);
}

CycleOutcome Synchroniser::Run(const Cycle::Progress& progress) {
    return cycle_.Run(progress);
}

void Synchroniser::FailOver() {
    links_.production.Failover();
}

void ConfigurationStep(const Settings& settings, const CodePage& ansi, SiteLinks& links,
                       const std::function<void(const std::string&)>& warn) {
    ConfigureConnections(settings, ansi, links.production, links.erp, warn);
    links.production.Open();
    links.erp.Open();
}

}  // namespace zv::app
