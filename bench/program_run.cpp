/*
 * Runs a program as a child process and collects what it writes to standard error, line by line.
 * The argument and environment arrays are built before the fork; the child then only redirects its
 * descriptors and executes. The parent reads until the pipe ends, passing each complete line to
 * the callback while the child is still unreaped, so its /proc entries can be read there. A status
 * other than 0 becomes an Error that quotes the collected lines.
 */
#include "bench/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"

extern char** environ;

namespace zv::bench {

namespace {

// Closes a descriptor however the caller leaves.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// Reaps the child; kills it first when the caller leaves early.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        // Still positive only when Wait has not run, as when onLine throws. Without the kill, the
        // wait would last until the program ends by itself.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Get() const { return pid_; }
    int Wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Once reaped, the number may belong to another process, so the destructor must not signal
        // it.
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_;
};

}  // namespace

std::vector<std::string> RunProgram(const std::string& executable,
                                    const std::vector<std::string>& args,
                                    const std::function<void(const std::string&, pid_t)>& onLine,
                                    std::vector<std::string> environment) {
    // Close-on-exec keeps both pipe ends out of the program; the copy dup2 makes as descriptor 2
    // does not inherit the flag.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Error(std::string("pipe: ") + std::strerror(errno));
    Descriptor readEnd(fds[0]);
    Descriptor writeEnd(fds[1]);

    std::vector<std::string> argStore{executable};
    argStore.insert(argStore.end(), args.begin(), args.end());
    // The pointers lead into argStore, which must stay unchanged until execve.
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        // The bench's own display and service manager settings are withheld; the caller's entries
        // follow, so a caller can still set them.
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0 &&
            std::strncmp(*e, "WATCHDOG_", 9) != 0)
            envp.push_back(*e);
    }
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw Error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // _exit skips the exit handlers and buffered output copied from the parent; it is reached
        // only if execve fails.
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(fds[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    Child child(pid);
    // While the parent held a write end, read would never report the end.
    writeEnd.Reset();

    std::vector<std::string> lines;
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // A read may end inside a line: "ab" and then "c\nde\n" give "abc" and "de".
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (onLine)
                onLine(lines.back(), pid);
        }
    }
    // A last line without a newline is kept but not passed to onLine.
    if (!pending.empty())
        lines.push_back(pending);
    const int status = child.Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // Death by a signal is shown as 128 plus its number: SIGKILL, 9, gives 137.
        std::string text =
            executable + " ended with status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        for (const auto& line : lines)
            text += "\n  " + line;
        throw Error(text);
    }
    return lines;
}

}  // namespace zv::bench
