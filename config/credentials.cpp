/*
 * Reads secrets by name from files in one directory, opening the file anew at each Read. A missing
 * directory or file yields nullopt, so the caller can fall back, while other failures throw.
 */
#include "config/credentials.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/error.h"

namespace zv {

namespace {

[[noreturn]] void Fail(const std::string& name, int error) {
    throw Error("Credential " + name +
                " cannot be read: " + std::generic_category().message(error));
}

}  // namespace

Credentials Credentials::FromEnvironment() {
    const char* directory = std::getenv("CREDENTIALS_DIRECTORY");
    return Credentials(directory ? directory : "");
}

Credentials::Credentials(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::optional<std::string> Credentials::Read(const std::string& name) const {
    if (directory_.empty())
        return std::nullopt;
    const int fd = ::open((directory_ / name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Anything else, such as EACCES, throws, so an unreadable secret is not mistaken for an
        // absent one.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        Fail(name, errno);
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved because close may overwrite errno; Fail does not return, so closing must come
            // first.
            const int error = errno;
            ::close(fd);
            Fail(name, error);
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // "abc\n\n" becomes "abc\n"; a carriage return stays.
    if (content.ends_with('\n'))
        content.pop_back();
    return content;
}

}  // namespace zv
