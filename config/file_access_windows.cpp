#include "config/file_access.h"

namespace zv {

// Windows files carry an access list, not permission bits for "others": who may read
// config.ini is the list's business (see doc/windows.md), and no mode is reported.
std::optional<unsigned> ReadableByOthers(const std::string&) {
    return std::nullopt;
}

}  // namespace zv
