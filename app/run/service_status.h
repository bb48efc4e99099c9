#pragma once

#include <chrono>
#include <string>

namespace zv::app {

// What the service manager hears of the program: that it is ready, its status line, that it
// stops, and the watchdog's beats.
class ServiceStatus {
  public:
    virtual ~ServiceStatus() = default;
    // How often to beat; zero when no watchdog listens.
    virtual std::chrono::milliseconds BeatPeriod() const = 0;
    virtual void Ready() = 0;
    virtual void Status(const std::string& line) = 0;
    virtual void Stopping() = 0;
    virtual void Beat() = 0;
};

}  // namespace zv::app
