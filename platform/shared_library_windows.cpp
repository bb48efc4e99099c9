/*
 * Loads a DLL from a UTF-8 path, telling a missing file from one that Windows cannot load, and
 * keeps the module handle for symbol lookup until destruction.
 */
#include "platform/shared_library.h"
#include "platform/wide_text_windows.h"

namespace zv {

SharedLibrary::SharedLibrary(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    // An empty path skips the lookup and is reported as missing.
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
    // A directory counts as missing too, so it never reaches the loader.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw LoadFailure(LoadFailure::Reason::Missing, path);
    // The library's own dependencies are looked for beside it first, not beside the program.
    handle_ = ::LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle_ == nullptr)
        throw LoadFailure(LoadFailure::Reason::NotLoadable,
                          path + ": " + SystemMessage(::GetLastError()));
}

SharedLibrary::~SharedLibrary() {
    ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Symbol(const char* name) const {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace zv
