#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/run/run.h"

namespace zv::app {

struct Options;

// Shows the window when it can: the window's own start-up, which the window build brings. It
// makes its front end and has `run` assemble the run around it. Returns the exit status, or
// none when no display answered and the program is to run without a window.
using WindowRun = std::function<std::optional<int>(int argc, char** argv, const Options& options,
                                                   const std::string& program,
                                                   const std::string& title, const RunAround& run)>;

// The whole program: the command line, the one-shot runs, and the synchroniser with a window
// (given `window` and a display) or without one. Returns the process's exit status.
int Main(int argc, char** argv, const WindowRun& window = nullptr);

}  // namespace zv::app
