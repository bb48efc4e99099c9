// Whether a window can be shown, decided before the GUI library starts.
#include "app/desktop/display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zv::app {
namespace {

// The displays named "down" do not answer.
TEST(ChooseDisplay, DecidesFromThePlatformItsDisplayVariablesAndTheDisplayItself) {
    using Env = std::map<std::string, std::string>;
    // An empty platform with a display available means the choice is left to QT_QPA_PLATFORM,
    // which is already set. X11 goes before Wayland when both answer, and a dead X11 display falls
    // back to Wayland with nothing reported unreachable. In a list such as "wayland;xcb" one
    // usable entry is enough; an empty variable counts as not set.
    const struct {
        Env env;
        bool display;
        std::string platform;
        std::string unreachable;
    } cases[] = {
        {{}, false, "", ""},
        {{{"DISPLAY", ":0"}}, true, "xcb", ""},
        {{{"DISPLAY", "down"}}, false, "", "down"},
        {{{"DISPLAY", ""}}, false, "", ""},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, true, "wayland", ""},
        {{{"WAYLAND_DISPLAY", "down"}}, false, "", "down"},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, "xcb", ""},
        {{{"DISPLAY", "down"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, "wayland", ""},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, true, "", ""},
        {{{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", "down"}}, true, "", ""},
        {{{"QT_QPA_PLATFORM", "xcb"}}, false, "", ""},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, true, "", ""},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "down"}}, false, "", "down"},
        {{{"QT_QPA_PLATFORM", "xcb:nomitshm"}, {"DISPLAY", ":1"}}, true, "", ""},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}}, false, "", ""},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true, "", ""},
        {{{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", "down"}}, true, "", ""},
        {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, true, "", ""},
        {{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":0"}}, true, "xcb", ""},
    };
    for (const auto& c : cases) {
        std::string described;
        for (const auto& [k, v] : c.env)
            described += k + "=" + v + " ";
        // Names the environment in each failure message, as the cases share the same checks.
        SCOPED_TRACE(described);
        const auto got = ChooseDisplay(
            [&](const char* name) -> const char* {
                // Null for a missing variable, as getenv gives, and "" for one set to nothing, so
                // both forms are tried. The pointer leads into the case's own map, which outlives
                // the call.
                const auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            [&](DisplayServer server, const char* name) {
                // The probe must be given the very value of the server's own variable. If it were
                // called for a server whose variable is missing, at() would throw and the test
                // would fail.
                const char* variable = server == DisplayServer::X11 ? "DISPLAY" : "WAYLAND_DISPLAY";
                EXPECT_EQ(c.env.at(variable), name);
                return std::string_view(name) != "down";
            });
        EXPECT_EQ(got.available, c.display);
        // Compared even when no display is available, where it has to be empty.
        EXPECT_EQ(got.platform, c.platform);
        EXPECT_EQ(got.unreachable, c.unreachable);
    }
}

// The real probe against displays nobody serves.
TEST(OpenDisplay, FailsWithoutAServer) {
    // Relies on no X server running as number 93 on the machine.
    EXPECT_FALSE(OpenDisplay(DisplayServer::X11, ":93"));
    // An absolute path into a directory that is not there, so no socket can be found.
    EXPECT_FALSE(OpenDisplay(DisplayServer::Wayland, "/nonexistent/wayland-93"));
}

}  // namespace
}  // namespace zv::app
