#include "platform/state_directory.h"

#include <cstdlib>

namespace zv {

std::filesystem::path UserStateDirectory() {
    // An XDG variable that is not absolute is to be ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return state;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "state";
    return {};
}

}  // namespace zv
