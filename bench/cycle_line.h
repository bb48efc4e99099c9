#pragma once

#include <optional>
#include <string_view>

#include "bench/floor_cycle.h"

namespace zv::bench {

struct CycleLine {
    int number = 0;
    CycleCounts counts;  // duration to the millisecond
};

// Reads the program's --verbose summary "…cycle N: L pending lines, H headers; added A
// articles, O orders, K order lines; T ms"; nothing for any other line, or a failed cycle.
std::optional<CycleLine> ParseCycleLine(std::string_view line);

}  // namespace zv::bench
