#include "bench/cycle_line.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace zv::bench {

std::optional<CycleLine> ParseCycleLine(std::string_view line) {
    const auto at = line.find("cycle ");
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string text(line.substr(at));
    CycleLine parsed;
    std::int64_t ms = 0;
    const int read =
        std::sscanf(text.c_str(),
                    "cycle %d: %" SCNd64 " pending lines, %" SCNd64 " headers; added %" SCNd64
                    " articles, %" SCNd64 " orders, %" SCNd64 " order lines; %" SCNd64 " ms",
                    &parsed.number, &parsed.counts.lines, &parsed.counts.headers,
                    &parsed.counts.articles, &parsed.counts.orders, &parsed.counts.orderLines, &ms);
    if (read != 7)
        return std::nullopt;
    parsed.counts.duration = std::chrono::milliseconds(ms);
    return parsed;
}

}  // namespace zv::bench
