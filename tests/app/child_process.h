#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::app::test {

// The built program run as a child process, its standard output and error captured.
class ChildProcess {
  public:
    struct Spec {
        std::string executable;
        std::vector<std::string> args;
        // Changes to the inherited environment; nullopt removes a variable.
        std::map<std::string, std::optional<std::string>> env;
        // RLIMIT_NOFILE for the child.
        std::optional<unsigned long> openFileLimit;
    };
    struct Result {
        int exitCode = -1;  // -1 when ended by a signal
        int signal = 0;
        std::string out;
        std::string err;
    };

    explicit ChildProcess(const Spec& spec);
    ~ChildProcess();  // kills a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads until standard error holds a whole line; returns all of it so far ("" at its end).
    std::string WaitForErrorLine();
    // Reads until standard error holds `text` at or after byte `from`; returns the position
    // just past it, or npos when the child closed its streams first.
    std::size_t WaitForError(std::string_view text, std::size_t from = 0);
    // Standard error so far.
    const std::string& Err() const { return result_.err; }
    void Signal(int signal);
    pid_t Pid() const { return pid_; }
    // Reads both streams to their end and reaps the child.
    Result Wait();

  private:
    bool ReadSome();  // false once both streams are at their end

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    Result result_;
};

// Runs to the end.
ChildProcess::Result Run(const ChildProcess::Spec& spec);

}  // namespace zv::app::test
