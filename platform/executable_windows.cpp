#include <string>

#include "platform/executable.h"
#include "platform/wide_text_windows.h"

// Set by the linker: where the image starts in memory.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace zv {

std::filesystem::path ExecutablePath() {
    // Paths may be longer than MAX_PATH; the buffer grows until the whole name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::uintptr_t OffsetInExecutable(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) -
           reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

}  // namespace zv
