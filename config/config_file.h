#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace zv {

// The first five lines of config.ini, as raw bytes in the configured code page; a line the
// file does not have is empty.
using ConfigLines = std::array<std::string, 5>;

// What each line holds. The fourth is read and used by nothing.
enum ConfigLine : std::size_t {
    kConfigHost = 0,
    kConfigUser = 1,
    kConfigPassword = 2,
    kConfigUnused = 3,
    kConfigErpConnection = 4,
};

// Where config.ini lives when no other file is named: beside the executable.
std::filesystem::path ConfigFileBeside(const std::filesystem::path& executable);
// The config.ini read when no other file is named. Beside the executable, as the desktop program
// kept it; but a program installed under /usr lives in the system's directory, which its user
// neither writes nor keeps a site's file in, so it reads the user's own:
// XDG_CONFIG_HOME/zovudevoziz/config.ini, or HOME/.config/zovudevoziz/config.ini when that is
// unset (beside the executable when neither is an absolute path).
std::filesystem::path DefaultConfigFile(const std::filesystem::path& executable,
                                        const char* xdgConfigHome, const char* home);
// The same for this process's environment (Windows: always beside the executable).
std::filesystem::path DefaultConfigFile(const std::filesystem::path& executable);

// Splits file contents into lines: a line ends at LF or CR LF, a CR not followed by LF is
// dropped, a byte 26 (Ctrl-Z) ends the file. Nothing is trimmed; a byte-order mark is data.
ConfigLines SplitConfigLines(std::string_view bytes);

// Reads and closes the file before returning. Throws zv::Error with the user's text: "The
// specified file was not found", "File access denied", "Too many open files", "Invalid
// filename" or "I/O error <errno>".
ConfigLines ReadConfigFile(const std::string& path);

}  // namespace zv
