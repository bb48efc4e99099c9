#pragma once

#include "sync/cycle.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

// The inside of a cycle that its writes and its narrowing share: the stages and the rows read.

// The production statements of a cycle, in their order; a refusal is narrowed down at the one
// that failed.
enum class Cycle::Stage { Snapshot, Articles, Descriptions, Staging, Orders, Lines };

struct Cycle::Pending {
    WantedRows lines{kSnapshotTable.columns.size()};
    WantedRows headers{kStagingTable.columns.size()};
};

}  // namespace zv
