#pragma once

#include <string>

#include "app/run/run.h"

namespace zv::app {

struct Options;

// The synchroniser with Windows' own window: Form1 shows the state, every error opens the
// error box and goes to the window program's log, closing the window ends the program.
// `showCommand` is the one the program was started with (a shortcut set to run minimised
// passes SW_SHOWMINNOACTIVE). Returns the exit status.
int RunWindow(const Options& options, const std::string& program, const std::string& title,
              int showCommand, const RunAround& run);

}  // namespace zv::app
