#include "config/config_file.h"
#include "platform/error.h"
#include "platform/wide_text_windows.h"

namespace zv {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kLines = std::tuple_size_v<ConfigLines>;

// Windows' error codes as the user's texts; any other, a sharing violation (32) among them,
// as its number.
[[noreturn]] void Fail(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            throw Error("The specified file was not found");
        case ERROR_ACCESS_DENIED:
            throw Error("File access denied");
        case ERROR_TOO_MANY_OPEN_FILES:
            throw Error("Too many open files");
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            throw Error("Invalid filename");
        default:
            throw Error("I/O error " + std::to_string(error));
    }
}

}  // namespace

ConfigLines ReadConfigFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        throw Error("Invalid filename");
    const std::wstring wide = WideFromUtf8(path);
    // The full name of a file that Windows' classic path rules reach is below 260 characters.
    if (wide.size() > MAX_PATH - 1)
        throw Error("Invalid filename");
    std::string bytes;
    {
        // Others may read the file meanwhile, but one that another program holds open for
        // writing is refused with a sharing violation.
        KernelHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            Fail(::GetLastError());
        std::size_t lineEnds = 0;
        std::size_t scanned = 0;
        while (lineEnds < kLines) {
            char buffer[4096];
            DWORD n = 0;
            if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr))
                Fail(::GetLastError());
            if (n == 0)
                break;
            bytes.append(buffer, n);
            for (; scanned < bytes.size(); ++scanned) {
                if (bytes[scanned] == '\n')
                    ++lineEnds;
                if (bytes[scanned] == kEndOfFile)
                    lineEnds = kLines;
            }
        }
    }
    return SplitConfigLines(bytes);
}

std::filesystem::path DefaultConfigFile(const std::filesystem::path& executable) {
    return ConfigFileBeside(executable);
}

}  // namespace zv
