#pragma once

#include <string>

namespace zv {
class CodePage;
class TerminationSignals;
}  // namespace zv

namespace zv::app {

struct Options;

// How long a stop request waits for a running cycle before the program leaves it behind: the
// server rolls back a transaction whose session went away.
inline constexpr int kStopGraceMs = 2000;

// Ends the program with `status` while the running cycle still waits on a server, saying so on
// standard error first.
[[noreturn]] void LeaveWaitingCycle(const std::string& title, int status);

// The synchroniser without a window: cycles at every tick until a stop request (or --cycles)
// ends it, errors as records on standard error. Returns the exit status.
int RunHeadless(const Options& options, const CodePage& ansi, const std::string& title,
                TerminationSignals& stopSignals);

}  // namespace zv::app
