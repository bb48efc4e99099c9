/*
 * Judges from environment variables alone whether a GUI platform has a display, without connecting
 * to one. Without a platform list either display variable is enough; with one, the first entry
 * whose need is met settles it.
 */
#include "app/display.h"

#include <string_view>

namespace zv::app {

namespace {

bool Set(const Environment& env, const char* name) {
    const char* value = env(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool DisplayAvailable(const Environment& env) {
    const char* platforms = env("QT_QPA_PLATFORM");
    if (platforms == nullptr || platforms[0] == '\0') {
        return Set(env, "DISPLAY") || Set(env, "WAYLAND_DISPLAY");
    }
    std::string_view rest = platforms;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::string_view name = entry.substr(0, entry.find(':'));  // "xcb:arg=value"
        // Empty entries, as in ";xcb", must not reach the last branch, which accepts unknown
        // names.
        if (name.empty())
            continue;
        if (name == "xcb") {
            if (Set(env, "DISPLAY"))
                return true;
        } else if (name.starts_with("wayland")) {
            if (Set(env, "WAYLAND_DISPLAY"))
                return true;
        } else {
            // With "xcb;offscreen" and no DISPLAY, xcb is passed over and offscreen gives true.
            return true;
        }
    }
    return false;
}

}  // namespace zv::app
