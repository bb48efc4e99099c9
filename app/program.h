#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zv::app {

struct Options;

// Shows the window when it can: the window's own start-up, which the desktop build brings.
// Returns the exit status, or none when no display answered and the program is to run without
// a window.
using DesktopRun = std::function<std::optional<int>(int argc, char** argv, const Options& options,
                                                    const std::string& program)>;

// The whole program: the command line, the one-shot runs, and the synchroniser with a window
// (given `desktop` and a display) or without one. Returns the process's exit status.
int Main(int argc, char** argv, const DesktopRun& desktop = nullptr);

}  // namespace zv::app
