#pragma once

#include <exception>
#include <string>

namespace zv::app {

// The text for an error that escapes the start-up outside the window's creation handler, shown
// under the caption "Application Error". C++ exceptions do not carry the address they were
// thrown at, so the text names the place of the start-up routine (Guarded) in the executable.
std::string StartupErrorText(const std::exception& error);

}  // namespace zv::app
