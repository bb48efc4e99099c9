#pragma once

#include <exception>

namespace zv::app {

// The last resort for an error that escapes the start-up of the window: a box captioned
// "Application Error" without owner.
void ShowApplicationError(const std::exception& error);

}  // namespace zv::app
