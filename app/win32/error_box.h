#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace zv::app {

// The error box: the system's message box with the stop icon and OK, captioned `title`, modal
// to `owner` (disabled while it is open) or, without one, to every window of the program.
// Returns once it is dismissed; its own loop goes on delivering the program's posted work.
void ShowErrorBox(HWND owner, const std::string& title, const std::string& text);

// The last resort for an error that escapes the start-up outside the configuration step: a box
// captioned "Application Error" without owner.
void ShowApplicationError(const std::exception& error);

}  // namespace zv::app
