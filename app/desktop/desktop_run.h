#pragma once

#include <optional>
#include <string>

namespace zv::app {

struct Options;

// The synchroniser with its window, when a display answers: the window shows the state, every
// error opens the error box, closing the window ends the program. Returns the exit status, or
// none when no display answered (the one line that says so is written).
std::optional<int> RunDesktop(int argc, char** argv, const Options& options,
                              const std::string& program);

}  // namespace zv::app
