#pragma once

#include <filesystem>

namespace zv {

// Full path of the running executable.
std::filesystem::path ExecutablePath();

}  // namespace zv
