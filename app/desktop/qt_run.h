#pragma once

#include <optional>
#include <string>

#include "app/run/run.h"

namespace zv::app {

struct Options;

// The synchroniser with its Qt window, when a display answers: the window shows the state,
// every error opens the error box and goes to the window program's log, closing the window
// ends the program. Returns the exit status, or none when no display answered (the one line
// that says so is written).
std::optional<int> RunQtWindow(int argc, char** argv, const Options& options,
                               const std::string& program, const std::string& title,
                               const RunAround& run);

}  // namespace zv::app
