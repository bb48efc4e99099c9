/*
 * Writes new content under a temporary name and renames it over the target. Two guards clean up on
 * every exit: Descriptor closes the file, and Temporary unlinks the name until Kept is called. The
 * content is synced before the rename, as otherwise a crash could leave the target's name on
 * incomplete data.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"

namespace zv {

namespace {

// A descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    // Closes now, reporting what close reports (a write that failed late shows here).
    int Close() {
        const int rc = ::close(fd_);
        // Cleared even when close failed, so that the destructor cannot close a number since
        // reused.
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// The temporary file's name until it is renamed or removed.
class Temporary {
  public:
    explicit Temporary(std::string name) : name_(std::move(name)) {}
    ~Temporary() {
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const std::string& Name() const { return name_; }
    void Kept() { name_.clear(); }

  private:
    std::string name_;
};

}  // namespace

void ReplaceFile(const std::filesystem::path& path, std::string_view content, unsigned mode) {
    // Takes errno by value, before building the message can change it.
    const auto fail = [&](int error) {
        throw Error("cannot write " + path.string() + ": " + std::strerror(error));
    };
    // A bare file name has an empty parent path. Staying in the target's directory matters because
    // rename cannot cross file systems.
    const std::filesystem::path directory =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string name(".");
    name += path.filename().string();
    name += ".XXXXXX";
    std::string pattern = (directory / name).string();
    Descriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (file.Get() < 0)
        fail(errno);
    // Made only after mkostemp succeeded and replaced the X's in `pattern` with the real name.
    Temporary temporary(pattern);

    for (std::size_t written = 0; written < content.size();) {
        const ssize_t n = ::write(file.Get(), content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // write may take fewer bytes than offered; the loop goes on from there.
        written += static_cast<std::size_t>(n);
    }
    // Stops at the first failure, so errno still belongs to that call.
    if (::fchmod(file.Get(), static_cast<mode_t>(mode)) != 0 || ::fsync(file.Get()) != 0 ||
        file.Close() != 0) {
        fail(errno);
    }
    if (::rename(temporary.Name().c_str(), path.c_str()) != 0)
        fail(errno);
    // The temporary name is gone after the rename, so the destructor has nothing to remove.
    temporary.Kept();
    // The rename itself reaches the disk with the directory.
    Descriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
}

}  // namespace zv
