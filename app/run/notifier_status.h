#pragma once

#include "app/run/service_status.h"
#include "platform/service_notifier.h"

namespace zv::app {

// The service manager of the system: systemd's notification socket, or Windows' service
// control manager.
class NotifierStatus : public ServiceStatus {
  public:
    std::chrono::microseconds WatchdogPeriod() const override { return notifier_.WatchdogPeriod(); }
    void Ready() override { notifier_.Ready(); }
    void Status(const std::string& line) override { notifier_.Status(line); }
    void Stopping() override { notifier_.Stopping(); }
    void Beat() override { notifier_.Watchdog(); }

  private:
    ServiceNotifier notifier_;
};

}  // namespace zv::app
