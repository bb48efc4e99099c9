#pragma once

#include <chrono>
#include <string>

namespace zv::app {

// What the service manager hears of the program: that it is ready, its status line, that it
// stops, and the watchdog's beats.
class ServiceStatus {
  public:
    virtual ~ServiceStatus() = default;
    // The period of the watchdog that the manager asked for; zero when none listens. The run's
    // policy says when to beat.
    virtual std::chrono::microseconds WatchdogPeriod() const = 0;
    virtual void Ready() = 0;
    virtual void Status(const std::string& line) = 0;
    virtual void Stopping() = 0;
    virtual void Beat() = 0;
};

}  // namespace zv::app
