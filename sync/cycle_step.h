#pragma once

#include <string_view>

namespace zv {

// The steps of a cycle, in their order, as the window shows the one running.
enum class CycleStep {
    ReadingLines,    // the pending order lines from the ERP
    ReadingHeaders,  // their orders' headers from the ERP
    Locking,         // the lock, or on a cluster the lease
    Snapshot,        // pedidospendientes in step, then the articles merged
    Staging,         // pedidostmp in step
    Merging,         // orders and order lines merged
    Committing,
};
// "reading the pending lines", ...
std::string_view StepText(CycleStep step);

}  // namespace zv
