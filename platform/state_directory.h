#pragma once

#include <filesystem>

namespace zv {

// Where a program that a user runs keeps what it leaves for later, such as its log: on Linux
// $XDG_STATE_HOME, else ~/.local/state; on Windows %LOCALAPPDATA%. Empty when none is known.
std::filesystem::path UserStateDirectory();

}  // namespace zv
