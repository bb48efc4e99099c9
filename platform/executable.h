#pragma once

#include <cstdint>
#include <filesystem>

namespace zv {

// Full path of the running executable.
std::filesystem::path ExecutablePath();

// Where `address` lies within the executable's image: what a crash report names.
std::uintptr_t OffsetInExecutable(const void* address);

}  // namespace zv
