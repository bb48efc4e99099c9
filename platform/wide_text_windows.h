#pragma once

// Windows only: the program's narrow texts and paths are UTF-8, Windows' own are UTF-16.
#include <windows.h>

#include <string>
#include <string_view>

namespace zv {

// Malformed input becomes U+FFFD either way.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's text for a Windows error code, without its trailing line break; "error N" when
// the system has none.
std::string SystemMessage(DWORD error);

// Owns a kernel object handle (a file, an event); closes it when it goes.
class KernelHandle {
  public:
    explicit KernelHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~KernelHandle() { Reset(); }
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle = nullptr) {
        if (Valid())
            ::CloseHandle(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_;
};

}  // namespace zv
