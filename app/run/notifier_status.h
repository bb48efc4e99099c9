#pragma once

#include <algorithm>

#include "app/run/service_status.h"
#include "platform/service_notifier.h"

namespace zv::app {

// The service manager of the system: systemd's notification socket, or Windows' service
// control manager. Beats four times a watchdog period, so that a late beat or two is no
// restart.
class NotifierStatus : public ServiceStatus {
  public:
    std::chrono::milliseconds BeatPeriod() const override {
        const auto period =
            std::chrono::duration_cast<std::chrono::milliseconds>(notifier_.WatchdogPeriod());
        return period.count() > 0 ? std::max(period / 4, std::chrono::milliseconds(1)) : period;
    }
    void Ready() override { notifier_.Ready(); }
    void Status(const std::string& line) override { notifier_.Status(line); }
    void Stopping() override { notifier_.Stopping(); }
    void Beat() override { notifier_.Watchdog(); }

  private:
    ServiceNotifier notifier_;
};

}  // namespace zv::app
