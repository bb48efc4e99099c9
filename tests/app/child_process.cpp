/*
 * Starts a program with its standard output and error on two pipes and gathers what it writes. The
 * constructor forks and executes; the parent keeps only the read ends. Each wait goes through
 * ReadSome, which serves both pipes together, so a child filling one is not stuck while the parent
 * looks at the other. Wait must see both streams end before it reaps the child, after which the
 * destructor has nothing left to kill.
 */
#include "tests/app/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zv::app::test {

namespace {

// Names to change are first left out of the inherited entries, then those with a value are added,
// so none appears twice. With A=0 and B=2 inherited, A set to 1 and B to nullopt leave just A=1.
std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!changes.contains(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            env.push_back(name + "=" + *value);
    }
    return env;
}

}  // namespace

ChildProcess::ChildProcess(const Spec& spec) {
    int out[2];
    int err[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile, where a stray write
    // end would hold the stream open. The copies dup2 makes for the child do not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::strerror(errno));
    }
    // Everything the child needs is prepared before fork.
    std::vector<std::string> args{spec.executable};
    args.insert(args.end(), spec.args.begin(), spec.args.end());
    // These pointers lead into the strings of args, which must not change until execve; the null
    // ends the list.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ChildEnvironment(spec.env);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error(std::strerror(errno));
    // Only system calls from here on: a lock held by another thread at the fork would stay locked
    // in the child. A program that cannot be executed shows up as exit code 127, not as an
    // exception.
    if (pid_ == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close_range(3, ~0U, 0);
        if (spec.openFileLimit) {
            const rlimit limit{*spec.openFileLimit, *spec.openFileLimit};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // With the write ends closed here, a read can reach the end of the stream once the child's
    // side is closed.
    out_ = out[0];
    err_ = err[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        ::close(out_);
    if (err_ >= 0)
        ::close(err_);
}

// Blocks until a stream has data or ends, then takes up to 4096 bytes from each that is ready.
// True means only that it is worth calling again, as after an interrupted poll.
bool ChildProcess::ReadSome() {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* targets[2] = {&result_.out, &result_.err};
    int* owners[2] = {&out_, &err_};
    if (out_ < 0 && err_ < 0)
        return false;
    if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR)
            return true;
        throw std::runtime_error(std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
        // poll skips negative descriptors and reports a hang-up even though only POLLIN was asked
        // for, so the end of a stream also leads to the read.
        if (fds[i].fd < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            targets[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(*owners[i]);
            *owners[i] = -1;
        }
    }
    return true;
}

std::string ChildProcess::WaitForErrorLine() {
    while (result_.err.find('\n') == std::string::npos && err_ >= 0 && ReadSome()) {
    }
    return result_.err;
}

// The search starts again at `from` after each read, so a text split between two reads is found.
// The result can serve as the next `from`.
std::size_t ChildProcess::WaitForError(std::string_view text, std::size_t from) {
    for (;;) {
        const std::size_t at = result_.err.find(text, from);
        if (at != std::string::npos)
            return at + text.size();
        if (err_ < 0 || !ReadSome())
            return std::string::npos;
    }
}

void ChildProcess::Signal(int signal) {
    ::kill(pid_, signal);
}

ChildProcess::Result ChildProcess::Wait() {
    while (ReadSome()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The number may now belong to another process, so the destructor must not signal it.
    pid_ = -1;
    if (WIFEXITED(status))
        result_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result_.signal = WTERMSIG(status);
    return result_;
}

ChildProcess::Result Run(const ChildProcess::Spec& spec) {
    return ChildProcess(spec).Wait();
}

}  // namespace zv::app::test
