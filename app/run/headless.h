#pragma once

#include <string>

namespace zv {
class CodePage;
class TerminationSignals;
}  // namespace zv

namespace zv::app {

struct Options;

// Ends the program with `status` while the running cycle still waits on a server, saying so on
// standard error first.
[[noreturn]] void LeaveWaitingCycle(const std::string& title, int status);

// The synchroniser without a window: cycles until a stop request (or --cycles) ends it, errors
// as records on standard error. Sleeps between whatever is due. Returns the exit status.
int RunHeadless(const Options& options, const CodePage& ansi, const std::string& title,
                TerminationSignals& stopSignals);

}  // namespace zv::app
