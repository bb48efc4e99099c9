#include "platform/termination.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

#include "platform/error.h"

namespace zv {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// A signal handler can reach nothing but static storage: the write end of the live instance.
std::atomic<int> writeEnd{-1};

void OnSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // Non-blocking: a full pipe already says that a stop was requested.
    [[maybe_unused]] ssize_t n = ::write(writeEnd.load(), &byte, 1);
    errno = saved;
}

[[noreturn]] void Fail() {
    throw Error(std::strerror(errno));
}

}  // namespace

TerminationSignals::TerminationSignals() {
    static_assert(std::size(kSignals) == std::size(decltype(previous_){}));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        Fail();
    readFd_ = fds[0];
    writeFd_ = fds[1];
    int expected = -1;
    if (!writeEnd.compare_exchange_strong(expected, writeFd_)) {
        ::close(readFd_);
        ::close(writeFd_);
        throw Error("Signal handling is already installed");
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted calls: the database client libraries do not all retry on EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &action, &previous_[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], ignoreWhenGone_ ? &ignore : &previous_[i], nullptr);
    }
    writeEnd.store(-1);
    ::close(readFd_);
    ::close(writeFd_);
}

bool TerminationSignals::Wait(std::chrono::milliseconds timeout) {
    // A year stands for "for ever" and keeps the deadline clear of overflow.
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::clamp<std::chrono::milliseconds>(timeout, {}, std::chrono::hours(8760));
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{readFd_, POLLIN, 0};
        const int n =
            ::poll(&readable, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

void TerminationSignals::Request() {
    const char byte = SIGTERM;
    [[maybe_unused]] ssize_t n = ::write(writeFd_, &byte, 1);
}

// A zero byte: no signal has that number.
void TerminationSignals::EndWait() {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(writeFd_, &byte, 1);
}

bool TerminationSignals::Drain() {
    bool stop = false;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n > 0) {
            stop = stop || std::any_of(buffer, buffer + n, [](char byte) { return byte != 0; });
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return stop;
    }
}

}  // namespace zv
