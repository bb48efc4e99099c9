/*
 * Tests the others-read bit with stat, which follows symbolic links, so the target's mode is what
 * counts.
 */
#include "config/file_access.h"

#include <sys/stat.h>

namespace zv {

std::optional<unsigned> ReadableByOthers(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0)
        return std::nullopt;
    return static_cast<unsigned>(status.st_mode & 07777);
}

}  // namespace zv
