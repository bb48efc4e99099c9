/*
 * Reads a process's memory, context switches and CPU time from its text files under /proc. Each
 * call opens the files afresh and keeps nothing, so a caller measures a span by subtracting two
 * readings. Memory figures and switches are found by the name of their line, CPU time by its
 * position in a single line.
 */
#include "bench/process_usage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/error.h"

namespace zv::bench {

namespace {

std::string ProcFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The name must start the line and be followed by a colon. stol skips the padding and stops at the
// unit: "VmRSS:   5120 kB" gives 5120.
long StatusKiB(pid_t pid, const std::string& field) {
    std::ifstream status(ProcFile(pid, "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    // A process that has ended keeps its status file until it is reaped, without these lines.
    throw Error("no " + field + " for process " + std::to_string(pid) + ": has it ended?");
}

}  // namespace

long ResidentKiB(pid_t pid) {
    return StatusKiB(pid, "VmRSS");
}

long PeakResidentKiB(pid_t pid) {
    return StatusKiB(pid, "VmHWM");
}

long ProportionalKiB(pid_t pid) {
    std::ifstream rollup(ProcFile(pid, "smaps_rollup"));
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.rfind("Pss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    throw Error("no Pss for process " + std::to_string(pid) + ": has it ended?");
}

long ContextSwitches(pid_t pid) {
    long switches = 0;
    const std::filesystem::path tasks = ProcFile(pid, "task");
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            // Matches both the voluntary and the nonvoluntary line. Only threads that exist now
            // are listed, so the count of one that has ended is no longer in the sum.
            if (line.find("ctxt_switches:") != std::string::npos)
                switches += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return switches;
}

std::chrono::microseconds CpuTime(pid_t pid) {
    std::ifstream file(ProcFile(pid, "stat"));
    std::string stat;
    std::getline(file, stat);
    // The command name in parentheses may hold spaces: the fields are counted after it, from
    // the state (field 3) on; utime and stime are fields 14 and 15.
    const auto close = stat.rfind(')');
    // The search runs from the end because the name itself may contain a closing parenthesis.
    if (close == std::string::npos)
        throw Error("cannot read " + ProcFile(pid, "stat"));
    std::istringstream fields(stat.substr(close + 1));
    std::string skipped;
    // Skips the eleven fields 3 to 13, which leaves utime as the next to read.
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    long long utime = 0;
    long long stime = 0;
    if (!(fields >> utime >> stime))
        throw Error("cannot read " + ProcFile(pid, "stat"));
    const long ticks = ::sysconf(_SC_CLK_TCK);
    // Multiplying first keeps fractions of a second: at 100 ticks a second, 3 ticks give 30000
    // microseconds, where dividing first would give 0.
    return std::chrono::microseconds((utime + stime) * 1'000'000 / ticks);
}

}  // namespace zv::bench
