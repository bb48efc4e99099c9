/*
 * Walks the snapshot and staging table descriptions, in that order, to collect what rights a cycle
 * needs and which ERP tables its queries read.
 */
#include "sync/cycle_needs.h"

#include <algorithm>

#include "db/text.h"
#include "sync/merge_statements.h"
#include "sync/table_sync.h"
#include "sync/target_table.h"

namespace zv {

std::vector<Need> CycleNeeds() {
    std::vector<Need> needs;
    for (const TargetTable* target : {&kSnapshotTable, &kStagingTable}) {
        const auto copy = SyncNeeds(*target);
        needs.insert(needs.end(), copy.begin(), copy.end());
    }
    // Nothing is merged here: a need declared by both a copy and a merge stays in the list twice.
    needs.insert(needs.end(), merge::kNeeds.begin(), merge::kNeeds.end());
    return needs;
}

std::vector<std::string> ErpTablesRead() {
    std::vector<std::string> tables;
    for (const TargetTable* target : {&kSnapshotTable, &kStagingTable}) {
        // The first spelling met is the one returned; a later one differing only in case is
        // dropped.
        for (const std::string_view table : target->erpTables) {
            // SQL Server's names ignore letter case, as the queries spell them in both.
            if (std::ranges::none_of(tables,
                                     [&](const std::string& t) { return SameName(t, table); }))
                tables.emplace_back(table);
        }
    }
    return tables;
}

}  // namespace zv
