#pragma once

#include <functional>

namespace zv::app {

// Reads an environment variable; nullptr when unset.
using Environment = std::function<const char*(const char*)>;

// Whether a window can be shown: decided before the GUI library starts, since it aborts the
// process when its platform has no display. QT_QPA_PLATFORM may list platforms separated by
// ";"; xcb needs DISPLAY, wayland needs WAYLAND_DISPLAY, the others need nothing we can check.
bool DisplayAvailable(const Environment& env);

}  // namespace zv::app
