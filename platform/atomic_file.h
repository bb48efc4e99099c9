#pragma once

#include <filesystem>
#include <string_view>

// windows.h makes ReplaceFile Windows' own ReplaceFileW; here it is the program's.
#undef ReplaceFile

namespace zv {

// Replaces the file at `path` with `content` so that a reader finds the old file or the new
// one, never part of one: the bytes go to a temporary file in the same directory (a name
// starting with a dot, so that a collector taking *.prom passes it by), reach the disk, get
// `mode` whatever the umask, and the file is renamed over `path`. Throws zv::Error
// "cannot write PATH: REASON", leaving no temporary file behind.
void ReplaceFile(const std::filesystem::path& path, std::string_view content, unsigned mode);

}  // namespace zv
