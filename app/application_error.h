#pragma once

#include <exception>

namespace zv::app {

// The last resort for an error that escapes the start-up outside the window's creation
// handler: a box captioned "Application Error" without owner (headless: the same text on
// standard error). `startup` is the start-up routine that was running; C++ exceptions do not
// carry the address they were thrown at, so the box names that routine's address within the
// executable.
void ShowApplicationError(bool desktop, const std::exception& error, const void* startup);

}  // namespace zv::app
