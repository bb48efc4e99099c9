/*
 * Chooses where config.ini is looked for and cuts its bytes into lines, working from the arguments
 * alone without touching the file system or the environment.
 */
#include "config/config_file.h"

namespace zv {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kLines = std::tuple_size_v<ConfigLines>;

}  // namespace

std::filesystem::path ConfigFileBeside(const std::filesystem::path& executable) {
    return executable.parent_path() / "config.ini";
}

std::filesystem::path DefaultConfigFile(const std::filesystem::path& executable,
                                        const char* xdgConfigHome, const char* home) {
    // Normalised first, so "/usr/../opt/zv" counts as "/opt/zv" and not as installed under /usr.
    const std::string path = executable.lexically_normal().generic_string();
    if (!path.starts_with("/usr/"))
        return ConfigFileBeside(executable);
    const auto absolute = [](const char* dir) { return dir && dir[0] == '/'; };
    if (absolute(xdgConfigHome))
        return std::filesystem::path(xdgConfigHome) / "zovudevoziz" / "config.ini";
    if (absolute(home))
        return std::filesystem::path(home) / ".config" / "zovudevoziz" / "config.ini";
    return ConfigFileBeside(executable);
}

ConfigLines SplitConfigLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find(kEndOfFile));
    ConfigLines lines;
    std::size_t line = 0;
    // The bound on `line` keeps the index inside the array after the fifth line feed; "a\r\nb"
    // gives "a", "b" and three empty lines.
    for (std::size_t i = 0; i < bytes.size() && line < kLines; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            ++line;
        } else if (c != '\r') {
            lines[line] += c;
        }
    }
    return lines;
}

}  // namespace zv
