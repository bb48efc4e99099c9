/*
 * Checks that the path exists, then loads it with dlopen; the handle lives until the destructor.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace zv {

SharedLibrary::SharedLibrary(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        throw LoadFailure(LoadFailure::Reason::Missing, path);
    }
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load instead of a
    // later call.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = ::dlerror();
        throw LoadFailure(LoadFailure::Reason::NotLoadable, why ? why : path);
    }
}

SharedLibrary::~SharedLibrary() {
    ::dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

}  // namespace zv
