#pragma once

#include <string>
#include <vector>

namespace zv {

// The keys of the rows a table lost and gained, each as KeyText writes it.
struct TableKeys {
    std::vector<std::string> deleted;
    std::vector<std::string> inserted;
};

// The keys of every row a cycle wrote, for a dry run to list: what the snapshot and the staging
// table lost and gained, and what the merges added or changed.
struct CycleKeys {
    TableKeys snapshot;  // pedidospendientes
    TableKeys staging;   // pedidostmp
    std::vector<std::string> articles;
    std::vector<std::string> descriptions;
    std::vector<std::string> orders;
    std::vector<std::string> orderLines;
};

}  // namespace zv
