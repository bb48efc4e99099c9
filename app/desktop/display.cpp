/*
 * Finds a display that answers before Qt is started. ChooseDisplay fixes which names are tried and
 * in what order, taking them from the environment it is given and passing each to the probe.
 * OpenDisplay is the probe that really connects, over libxcb or a Unix socket, and drops the
 * connection before it returns. The result tells the caller whether to start the GUI, which
 * platform to request and, on failure, which display name to report.
 */
#include "app/desktop/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace zv::app {

namespace {

// An empty variable counts as unset, so DISPLAY="" is neither probed nor reported as unreachable.
const char* Set(const Environment& env, const char* name) {
    const char* value = env(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

struct Socket {
    explicit Socket(int f) : fd(f) {}
    ~Socket() {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    const int fd;
};

bool OpenX(const char* name) {
    // xcb_connect never returns null: a failed connection is an error object to free as well.
    const std::unique_ptr<xcb_connection_t, XcbDisconnect> c(xcb_connect(name, nullptr));
    return xcb_connection_has_error(c.get()) == 0;
}

// The compositor's socket: WAYLAND_DISPLAY is a path, or a name in XDG_RUNTIME_DIR.
bool OpenWayland(const char* name) {
    std::string path = name;
    // With XDG_RUNTIME_DIR=/run/user/1000, "wayland-0" becomes "/run/user/1000/wayland-0";
    // "/tmp/w" is used as it stands and needs no runtime directory.
    if (!path.starts_with('/')) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || runtime[0] == '\0')
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, because the copy below adds the
    // terminating zero.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The result is worked out before s is destroyed, so the probe's connection closes on return
    // whether or not it succeeded.
    return s.fd >= 0 &&
           ::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

bool OpenDisplay(DisplayServer server, const char* name) {
    return server == DisplayServer::X11 ? OpenX(name) : OpenWayland(name);
}

DisplayChoice ChooseDisplay(const Environment& env, const DisplayProbe& probe) {
    DisplayChoice choice;
    // An unset variable leaves unreachable alone, and a failed probe overwrites it. With
    // DISPLAY=":0" dead and WAYLAND_DISPLAY unset, ":0" remains to be reported.
    const auto tryServer = [&](DisplayServer server, const char* variable) {
        const char* name = Set(env, variable);
        if (name == nullptr)
            return false;
        if (probe(server, name))
            return true;
        choice.unreachable = name;
        return false;
    };
    const char* platforms = Set(env, "QT_QPA_PLATFORM");
    if (platforms == nullptr) {
        // X first: it also answers under a Wayland session, and Qt's xcb platform is always
        // there where Qt is.
        if (tryServer(DisplayServer::X11, "DISPLAY")) {
            choice.platform = "xcb";
        } else if (tryServer(DisplayServer::Wayland, "WAYLAND_DISPLAY")) {
            choice.platform = "wayland";
        } else {
            // With neither variable set, unreachable is empty here, and RunQtWindow then prints
            // nothing.
            return choice;
        }
        choice.available = true;
        // Wayland may have answered after X failed, which would leave the X name behind.
        choice.unreachable.clear();
        return choice;
    }
    // From here on platform stays empty: the callers then add no -platform argument and Qt reads
    // QT_QPA_PLATFORM itself.
    std::string_view rest = platforms;
    while (!rest.empty()) {
        const auto end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::string_view name = entry.substr(0, entry.find(':'));  // "xcb:arg=value"
        if (name.empty())
            continue;
        // A name such as "offscreen" counts as answered without a probe, which ends the search.
        const bool answered = name == "xcb" ? tryServer(DisplayServer::X11, "DISPLAY")
                              : name.starts_with("wayland")
                                  ? tryServer(DisplayServer::Wayland, "WAYLAND_DISPLAY")
                                  : true;
        if (answered) {
            choice.available = true;
            choice.unreachable.clear();
            return choice;
        }
    }
    return choice;
}

}  // namespace zv::app
