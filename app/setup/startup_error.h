#pragma once

#include <exception>
#include <string>

namespace zv::app {

// The text for an error that escapes the start-up outside the window's creation handler, shown
// under the caption "Application Error". `startup` is the start-up routine that was running: C++
// exceptions do not carry the address they were thrown at, so the text names that routine's
// place within the executable.
std::string StartupErrorText(const std::exception& error, const void* startup);

}  // namespace zv::app
