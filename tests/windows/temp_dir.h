/*
 * Gives a test scratch space on disk for one object's lifetime: the constructor claims a fresh
 * directory, files are named or written below it, and the destructor clears it.
 */
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zv::test {

// A directory of the test's own in the user's temporary folder, removed with what it holds.
class WindowsTempDir {
  public:
    explicit WindowsTempDir(const std::string& prefix) {
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned n = 0;; ++n) {
            path_ = base / (prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
                            std::to_string(n));
            // False means the name is taken, so the next number is tried: p-42-0, then p-42-1.
            // Other failures throw.
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~WindowsTempDir() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    WindowsTempDir(const WindowsTempDir&) = delete;
    WindowsTempDir& operator=(const WindowsTempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const auto path = path_ / name;
        // Binary keeps "\n" from becoming CR LF; the temporary stream closes the file before the
        // path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

  private:
    std::filesystem::path path_;
};

}  // namespace zv::test
