/*
 * Takes the directory from the LOCALAPPDATA variable.
 */
#include <windows.h>

#include "platform/state_directory.h"

namespace zv {

std::filesystem::path UserStateDirectory() {
    wchar_t path[MAX_PATH + 1];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", path, MAX_PATH + 1);
    // Zero means unset or empty; a value too long returns the size needed, at least 262.
    if (length == 0 || length > MAX_PATH)
        return {};
    return std::filesystem::path(path);
}

}  // namespace zv
