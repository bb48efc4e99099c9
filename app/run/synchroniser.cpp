#include "app/run/synchroniser.h"

#include "app/setup/site_config.h"

namespace zv::app {

Synchroniser::Synchroniser(const Settings& settings, const CodePage& ansi,
                           std::function<void(const std::string&)> warn)
    : settings_(settings),
      ansi_(ansi),
      warn_(std::move(warn)),
      links_(settings_),
      cycle_(links_.erp, links_.production, links_.lock, ansi_),
      backoff_(settings_.interval) {}

void Synchroniser::Configure() {
    ConfigureConnections(settings_, ansi_, links_.production, links_.erp, warn_);
    links_.production.Connected(true);
    links_.erp.Connected(true);
}

CycleEnd Synchroniser::RunCycle(const Cycle::Pace& pace) {
    CycleEnd end{cycle_.Run(pace), {}, 0};
    end.next = Decide(end.outcome, quietRetries_);
    if (end.next.failOver)
        links_.production.Failover();
    quietRetries_ = end.Is(NextStep::Ending::RolledBack) ? quietRetries_ + 1 : 0;
    // The next attempt starts afresh: a cycle rebuilds what an earlier one left half done.
    end.nextIn = end.next.pace == NextStep::Pace::BackOff ? backoff_.Failed()
                 : end.Is(NextStep::Ending::RolledBack)   ? settings_.interval
                                                          : backoff_.Succeeded();
    return end;
}

}  // namespace zv::app
