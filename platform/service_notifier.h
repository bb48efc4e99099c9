#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zv {

// Tells a service manager how the program is doing, over the datagram socket that
// NOTIFY_SOCKET names. Without that variable every call does nothing.
class ServiceNotifier {
  public:
    ServiceNotifier();  // reads NOTIFY_SOCKET and WATCHDOG_USEC
    ~ServiceNotifier();
    ServiceNotifier(const ServiceNotifier&) = delete;
    ServiceNotifier& operator=(const ServiceNotifier&) = delete;

    bool Active() const { return fd_ >= 0; }
    // The watchdog period the manager asked for; zero when it asked for none.
    std::chrono::microseconds WatchdogPeriod() const {
        return Active() ? watchdogPeriod_ : std::chrono::microseconds(0);
    }
    void Ready() { Send("READY=1"); }
    void Status(std::string_view text) { Send("STATUS=" + std::string(text)); }
    void Stopping() { Send("STOPPING=1"); }
    // Pings the watchdog; inside long work call it freely, it sends at most a few a period.
    void Watchdog();

  private:
    void Send(const std::string& message);

    int fd_ = -1;
    std::string address_;
    std::chrono::microseconds watchdogPeriod_{0};
    std::chrono::steady_clock::time_point lastPing_{};
};

}  // namespace zv
