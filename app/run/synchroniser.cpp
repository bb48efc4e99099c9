#include "app/run/synchroniser.h"

#include "app/setup/site_config.h"

namespace zv::app {

Synchroniser::Synchroniser(const Settings& settings, const CodePage& ansi,
                           std::function<void(const std::string&)> warn)
    : settings_(settings),
      ansi_(ansi),
      warn_(std::move(warn)),
      links_(settings_),
      cycle_(links_.erp, links_.production, links_.lock, ansi_) {}

void Synchroniser::Configure(ProgressSink& progress) {
    links_.production.Progress(&progress);
    links_.erp.Progress(&progress);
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

}  // namespace zv::app
