#include "platform/executable.h"

#ifdef _WIN32
#include <windows.h>
// Set by the linker: where the image starts in memory.
extern "C" IMAGE_DOS_HEADER __ImageBase;
#else
extern "C" const char __executable_start;
#endif

namespace zv {

#ifdef _WIN32
std::filesystem::path ExecutablePath() {
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return std::filesystem::path(std::wstring(path, n));
}

std::uintptr_t OffsetInExecutable(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(&__ImageBase);
}
#else
std::filesystem::path ExecutablePath() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

std::uintptr_t OffsetInExecutable(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(&__executable_start);
}
#endif

}  // namespace zv
