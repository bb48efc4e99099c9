#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "sync/row_copy.h"
#include "sync/sync_counts.h"

namespace zv {

class Dataset;
class ProductionDataset;

// How a production table follows an ERP query: the row copy that makes its rows, the columns
// its rows are matched by, and the statement that empties it.
struct RowSync {
    std::span<const FieldCopy> copy;
    std::span<const std::string_view> key;
    std::string_view clear;
};

// The snapshot pedidospendientes by the line key, the staging table pedidostmp by the order key.
extern const RowSync kSnapshotSync;
extern const RowSync kStagingSync;

// Brings `target`'s table to exactly the rows the copy makes of `source` (from its current row
// to its end), the same multiset a clear and a full copy would leave, with the fewest writes:
// rows whose key the source no longer has are deleted; a key whose stored rows do not read back
// exactly as the copy would write them has them deleted and written anew; missing rows are
// inserted. Rows are matched only when every column of the table is a field of the copy; a
// table with other columns (defaults, counters) is cleared and written in full, as is one whose
// rows cannot be matched with certainty. Calls `afterRow` after each source row.
SyncCounts SyncRows(Dataset& source, ProductionDataset& target, ProductionDataset& qaux,
                    const RowSync& sync, const std::function<void()>& afterRow = {});

}  // namespace zv
