#pragma once

#include <stdexcept>
#include <string>

namespace zv {

// A shared library loaded by path, unloaded when the owner goes.
class SharedLibrary {
  public:
    struct LoadFailure : std::runtime_error {
        enum class Reason { Missing, NotLoadable };
        LoadFailure(Reason r, const std::string& detail) : std::runtime_error(detail), reason(r) {}
        Reason reason;
    };

    // Throws LoadFailure: Missing when no file is at the path, NotLoadable when it is no library
    // this process can load.
    explicit SharedLibrary(const std::string& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // nullptr when the library has no such symbol.
    void* Symbol(const char* name) const;

  private:
    void* handle_;
};

}  // namespace zv
