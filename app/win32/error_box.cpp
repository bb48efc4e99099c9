/*
 * Wraps MessageBoxW for UTF-8 texts and blocks until the box is dismissed; without an owner
 * MB_TASKMODAL is needed, since a null owner alone would leave the thread's other windows enabled.
 */
#include "app/win32/error_box.h"

#include "app/setup/startup_error.h"
#include "platform/wide_text_windows.h"

namespace zv::app {

void ShowErrorBox(HWND owner, const std::string& title, const std::string& text) {
    ::MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(title).c_str(),
                  MB_ICONERROR | MB_OK | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
}

void ShowApplicationError(const std::exception& error) {
    ::MessageBoxW(nullptr, WideFromUtf8(StartupErrorText(error)).c_str(), L"Application Error",
                  MB_ICONERROR | MB_OK | MB_TASKMODAL);
}

}  // namespace zv::app
