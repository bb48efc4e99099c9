#pragma once

#include <optional>
#include <string>

namespace zv {

// The file's permission bits when users other than its owner and group may read it; nullopt
// when they may not or the file cannot be looked at. Always nullopt on Windows, whose access
// lists have no such bits.
std::optional<unsigned> ReadableByOthers(const std::string& path);

}  // namespace zv
