#pragma once

#include <functional>
#include <string>

namespace zv::app {

// Reads an environment variable; nullptr when unset.
using Environment = std::function<const char*(const char*)>;

enum class DisplayServer { X11, Wayland };

// Opens a connection to the named display and closes it again; false when it cannot.
using DisplayProbe = std::function<bool(DisplayServer server, const char* name)>;

struct DisplayChoice {
    bool available = false;
    // The GUI platform to ask for when the environment names none: the one that answered.
    std::string platform;
    // When no display answered: the last one tried, for the one line that says so.
    std::string unreachable;
};

// Whether a window can be shown: decided before the GUI library starts, since it aborts the
// process when its platform cannot open a display. QT_QPA_PLATFORM may list platforms
// separated by ";"; xcb needs DISPLAY, wayland needs WAYLAND_DISPLAY, and each display is
// actually opened; the other platforms need nothing we can check.
DisplayChoice ChooseDisplay(const Environment& env, const DisplayProbe& probe);

// The real probe: an X connection through libxcb, a Wayland one through the compositor's socket.
bool OpenDisplay(DisplayServer server, const char* name);

}  // namespace zv::app
