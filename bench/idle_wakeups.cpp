/*
 * Counts how often a running program is scheduled between its first two cycles and which
 * notification messages it sends meanwhile. MeasureIdleWakeups starts it through RunProgram, whose
 * callback waits for the line of cycle 1, lets a second pass and takes the difference of two
 * ContextSwitches readings around the span. NotifySocket exists only when a watchdog period is
 * given, and is bound before the program starts because the program receives its path in the
 * environment.
 */
#include "bench/idle_wakeups.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_setup.h"
#include "bench/cycle_line.h"
#include "bench/process_usage.h"
#include "bench/program_run.h"
#include "platform/error.h"

namespace zv::bench {

namespace {

constexpr int kIdleInterval = 60'000;  // ms: longer than any span watched

// A service manager's notification socket that only listens: bound in the work folder, read
// without waiting.
class NotifySocket {
  public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        // Non-blocking, so that Drain ends when the queue is empty instead of waiting;
        // close-on-exec, so that the started program does not inherit it.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path needs room for its terminating null, so one that fills sun_path exactly is
        // refused too.
        if (fd_ < 0 || path.size() >= sizeof address.sun_path)
            throw Error("cannot make a notification socket at " + path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ::unlink(path.c_str());
        // Bind fails if the path exists, hence the unlink just before it.
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw Error("cannot bind " + path + ": " + std::strerror(errno));
    }
    ~NotifySocket() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // Reads what has come since the last call: the beats and the other messages.
    void Drain(long& beats, long& others) {
        char message[4096];
        for (;;) {
            // Each call takes one whole datagram, so messages are never merged or split between
            // counts.
            const ssize_t got = ::recv(fd_, message, sizeof message, 0);
            if (got < 0)
                return;
            // Only the exact text is a beat; a message that carries it along with other fields
            // counts among the others.
            if (std::string_view(message, static_cast<std::size_t>(got)) == "WATCHDOG=1")
                ++beats;
            else
                ++others;
        }
    }

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

IdleWakeups MeasureIdleWakeups(const BenchSetup& setup, std::chrono::microseconds watchdog,
                               std::chrono::seconds span) {
    const std::string socketPath = setup.workDir + "/notify";
    std::optional<NotifySocket> notify;
    std::vector<std::string> environment;
    if (watchdog.count() > 0) {
        notify.emplace(socketPath);
        environment = {"NOTIFY_SOCKET=" + socketPath,
                       "WATCHDOG_USEC=" + std::to_string(watchdog.count())};
    }
    IdleWakeups idle;
    idle.span = span;
    bool watched = false;
    RunProgram(
        setup.program, setup.ProgramArgs(2, kIdleInterval),
        [&](const std::string& text, pid_t pid) {
            const auto line = ParseCycleLine(text);
            if (!line || line->number != 1)
                return;
            // Read often enough that the socket's queue never fills.
            const auto readFor = [&](std::chrono::milliseconds time, long& beats, long& others) {
                const auto end = std::chrono::steady_clock::now() + time;
                // Drains at least once, and after the final sleep too, so messages from the last
                // 100 ms are counted.
                do {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (notify)
                        notify->Drain(beats, others);
                } while (std::chrono::steady_clock::now() < end);
            };
            // Whatever the program sent up to a second after its first cycle goes here and stays
            // out of the result.
            long ignored = 0;
            readFor(std::chrono::seconds(1), ignored, ignored);
            // The counter is cumulative, so the reading is taken only after that second and
            // subtracted at the end.
            const long before = ContextSwitches(pid);
            readFor(span, idle.beats, idle.otherMessages);
            idle.wakeups = ContextSwitches(pid) - before;
            // Stays false if the line of cycle 1 never came, which the check after RunProgram
            // turns into an error instead of a result of zeros.
            watched = true;
            ::kill(pid, SIGTERM);
        },
        environment);
    if (!watched)
        throw Error("the program ended before its first cycle was watched");
    return idle;
}

}  // namespace zv::bench
