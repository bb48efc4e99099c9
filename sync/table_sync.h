#pragma once

#include <array>

#include "db/production/production_rights.h"
#include "sync/cycle_keys.h"
#include "sync/cycle_report.h"

namespace zv {

class ProductionConnection;
class WantedRows;
struct TargetTable;

// Brings a target table to exactly the wanted rows, the same multiset a clear and a full copy
// would leave, with the fewest writes: rows whose key nothing wants any more are deleted; a key
// whose stored rows do not read back exactly as wanted has them deleted and written anew;
// missing rows are inserted, in the order of the wanted rows. Rows are matched only when every
// column of the table is one the target names; a table with other columns (defaults, counters)
// is cleared and written in full, as is one whose rows cannot be matched with certainty. A table
// found empty is filled as a plain copy fills it, with nothing read back. With `keys`, the keys
// of the rows deleted and inserted are written down there too.
TableCounts SyncTable(ProductionConnection& production, const TargetTable& target,
                      const WantedRows& wanted, TableKeys* keys = nullptr);

// What SyncTable does to the target's table: reads its rows back, deletes (or clears) and
// inserts them.
std::array<Need, 3> SyncNeeds(const TargetTable& target);

}  // namespace zv
