/*
 * Turns one line of the program's output back into numbers in three steps: the fixed counts, up to
 * two optional table parts, and the time. A line that lacks the counts or the time gives nothing.
 */
#include "bench/cycle_line.h"

#include <algorithm>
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
    int end = 0;
    const int read = std::sscanf(
        text.c_str(),
        "cycle %d: %" SCNd64 " pending lines, %" SCNd64 " headers; added %" SCNd64
        " articles, %" SCNd64 " orders, %" SCNd64 " order lines; %n",
        &parsed.number, &parsed.counts.lines, &parsed.counts.headers, &parsed.counts.articles,
        &parsed.counts.orders, &parsed.counts.orderLines, &end);
    // %n does not count among the six and is reached only when the text after the last number
    // matches too, so an `end` of 0 means the line broke off or differs there.
    if (read != 6 || end == 0)
        return std::nullopt;
    // What the cycle did to each table it keeps in step, then the time.
    std::string_view rest = std::string_view(text).substr(static_cast<std::size_t>(end));
    for (TableCounts* table : {&parsed.counts.snapshot, &parsed.counts.staging}) {
        const std::string part(rest.substr(0, rest.find(';')));
        int used = 0;
        // Without table parts `rest` is, say, "40 ms": %*s takes the 40, "kept" does not match,
        // and the time is left for the last step.
        if (std::sscanf(part.c_str(), "%*s kept %lld, deleted %lld, inserted %lld%n", &table->kept,
                        &table->deleted, &table->inserted, &used) != 3) {
            break;
        }
        table->rewritten = part.find("(rewritten)") != std::string::npos;
        // Two more for the "; " after the part; the minimum covers a part that ends the line.
        rest.remove_prefix(std::min(rest.size(), part.size() + 2));
    }
    std::int64_t ms = 0;
    if (std::sscanf(std::string(rest).c_str(), "%" SCNd64 " ms", &ms) != 1)
        return std::nullopt;
    parsed.counts.duration = std::chrono::milliseconds(ms);
    return parsed;
}

}  // namespace zv::bench
