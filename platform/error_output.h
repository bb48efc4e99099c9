#pragma once

#include <string_view>

namespace zv {

// Writes `text` (whole lines) where the program's error records go, in one write so that
// other writers' lines do not interleave with it: standard error; while the program runs as a
// Windows service, which has none, the service's log file beside the executable
// (platform/windows_service.h).
void WriteErrorOutput(std::string_view text);

}  // namespace zv
