/*
 * Receives datagrams on a Unix socket and hands them out as strings within time limits. The
 * constructor binds a filesystem or abstract address and keeps the descriptor, which the
 * destructor closes. Next takes one datagram off the queue; Until calls it repeatedly against one
 * overall deadline, so a message returned by either is gone for later calls.
 */
#include "tests/service/notify_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zv::test {

NotifySocket::NotifySocket(bool abstract) {
    static std::atomic<int> counter{0};
    // The process id and the counter keep abstract names apart, as no private directory does it
    // for them.
    address_ = abstract
                   ? "@zv-notify-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)
                   : (dir_ / "notify").string();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (address_.size() >= sizeof addr.sun_path)
        throw std::runtime_error("socket path too long: " + address_);
    std::memcpy(addr.sun_path, address_.data(), address_.size());
    // address_ keeps its "@", but the kernel knows an abstract name by a leading null byte.
    if (abstract)
        addr.sun_path[0] = '\0';
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The length decides where an abstract name ends, so unused zeros must not count: with
    // sun_path at offset 2, "@zv-notify-7-0" gives 2 + 14 = 16.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), length) != 0)
        throw std::runtime_error(std::string("notify socket: ") + std::strerror(errno));
}

NotifySocket::~NotifySocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::string> NotifySocket::Next(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{fd_, POLLIN, 0};
        // A negative timeout would make poll wait forever; zero still picks up a message already
        // queued.
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        if (ready == 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error(std::string("recv: ") + std::strerror(errno));
        return std::string(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> NotifySocket::Until(const std::string& last,
                                             std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> messages;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Next returns queued messages even with no time left, so without this check a steady
        // sender could hold the loop past the limit.
        if (left.count() <= 0)
            return messages;
        auto message = Next(left);
        if (!message)
            return messages;
        messages.push_back(*message);
        if (message->starts_with(last))
            return messages;
    }
}

std::string Joined(const std::vector<std::string>& messages) {
    std::string text;
    for (const auto& m : messages)
        text += m + "\n";
    return text;
}

}  // namespace zv::test
