#include "config/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error.h"

namespace zv {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr std::size_t kLines = std::tuple_size_v<ConfigLines>;

// The system's error numbers as the user's texts. Linux knows no sharing violation: a file
// open for writing elsewhere reads as usual.
[[noreturn]] void Fail(int error) {
    switch (error) {
        case ENOENT:
            throw Error("The specified file was not found");
        case EACCES:
        case EPERM:
        case EISDIR:
            throw Error("File access denied");
        case EMFILE:
        case ENFILE:
            throw Error("Too many open files");
        case ENAMETOOLONG:
        case ENOTDIR:
            throw Error("Invalid filename");
        default:
            throw Error("I/O error " + std::to_string(error));
    }
}

// Owns the open file; closing a file opened for reading cannot lose data, so its result is
// not looked at.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {
        if (fd_ < 0)
            Fail(errno);
    }
    ~ReadOnlyFile() { ::close(fd_); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Appends up to `size` bytes; false at the end of the file.
    bool ReadSome(std::string& out, std::size_t size) {
        const std::size_t before = out.size();
        out.resize(before + size);
        ssize_t n;
        do {
            n = ::read(fd_, out.data() + before, size);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            Fail(errno);
        out.resize(before + static_cast<std::size_t>(n));
        return n > 0;
    }

  private:
    int fd_;
};

}  // namespace

ConfigLines ReadConfigFile(const std::string& path) {
    // A name the system cannot take at all.
    if (path.empty() || path.find('\0') != std::string::npos)
        throw Error("Invalid filename");
    std::string bytes;
    {
        ReadOnlyFile file(path);
        // Stop as soon as the five lines are complete: whatever follows is never read.
        std::size_t lineEnds = 0;
        std::size_t scanned = 0;
        while (lineEnds < kLines && file.ReadSome(bytes, 4096)) {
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
    return DefaultConfigFile(executable, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace zv
