#include "platform/service_notifier.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zv {

ServiceNotifier::ServiceNotifier() {
    const char* socketPath = std::getenv("NOTIFY_SOCKET");
    if (socketPath == nullptr || (socketPath[0] != '/' && socketPath[0] != '@'))
        return;
    if (std::strlen(socketPath) >= sizeof(sockaddr_un::sun_path))
        return;
    address_ = socketPath;
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (const char* usec = std::getenv("WATCHDOG_USEC")) {
        watchdogPeriod_ = std::chrono::microseconds(std::strtoll(usec, nullptr, 10));
    }
}

ServiceNotifier::~ServiceNotifier() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ServiceNotifier::Watchdog() {
    if (!Active())
        return;
    const auto now = std::chrono::steady_clock::now();
    // A quarter of the period between pings keeps well inside it without flooding; without a
    // period, one a second.
    const auto gap =
        watchdogPeriod_.count() > 0 ? watchdogPeriod_ / 4 : std::chrono::microseconds(1'000'000);
    if (lastPing_ != std::chrono::steady_clock::time_point{} && now - lastPing_ < gap)
        return;
    lastPing_ = now;
    Send("WATCHDOG=1");
}

void ServiceNotifier::Send(const std::string& message) {
    if (!Active())
        return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, address_.data(), address_.size());
    if (addr.sun_path[0] == '@')
        addr.sun_path[0] = '\0';  // abstract namespace
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size());
    // A supervisor that went away, or that is not reading, must not stop the program: a message
    // its full queue cannot take now is dropped (the next beat comes a quarter period later).
    (void)::sendto(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                   reinterpret_cast<const sockaddr*>(&addr), length);
}

}  // namespace zv
