#include "platform/executable.h"

// Set by the linker: where the executable's image starts in memory.
extern "C" const char __executable_start;

namespace zv {

std::filesystem::path ExecutablePath() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

std::uintptr_t OffsetInExecutable(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(&__executable_start);
}

}  // namespace zv
