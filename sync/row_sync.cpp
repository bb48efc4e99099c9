#include "sync/row_sync.h"

#include <algorithm>
#include <vector>

#include "db/production/key_deletes.h"
#include "db/production/production_dataset.h"
#include "db/production/stored_rows.h"
#include "sync/merge_statements.h"
#include "sync/row_difference.h"

namespace zv {

namespace {

constexpr std::string_view kLineKey[] = {"ide", "ids", "idanyo", "idped", "idlinped"};
constexpr std::string_view kOrderKey[] = {"ide", "idser", "anyo", "id"};

bool EveryColumnNamed(const ProductionDataset& target) {
    std::vector<bool> named(target.Columns().size(), false);
    for (const auto& field : target.Fields()) {
        if (field->Column() >= 0)
            named[static_cast<std::size_t>(field->Column())] = true;
    }
    return std::ranges::all_of(named, [](bool n) { return n; });
}

// Copies every row of `source` into the table as it comes, with nothing kept to compare.
SyncCounts CopyAll(Dataset& source, ProductionDataset& target, const RowSync& sync,
                   const std::function<void()>& afterRow) {
    SyncCounts counts;
    counts.inserted = CopyRows(source, target, sync.copy, afterRow);
    return counts;
}

SyncCounts Rewrite(ProductionDataset& target, ProductionDataset& qaux, const RowSync& sync,
                   const WantedRows& wanted, long long deletedBefore) {
    SyncCounts counts;
    counts.rewritten = true;
    counts.deleted = deletedBefore + merge::Run(qaux, sync.clear);
    // In the order of the source, as a plain copy posts them.
    for (std::size_t i = 0; i < wanted.Size(); ++i)
        target.PostRow(wanted[i]);
    counts.inserted = static_cast<long long>(wanted.Size());
    return counts;
}

}  // namespace

const RowSync kSnapshotSync{kLineCopy, kLineKey, merge::kSnapshotClear};
const RowSync kStagingSync{kHeaderCopy, kOrderKey, merge::kStagingClear};

SyncCounts SyncRows(Dataset& source, ProductionDataset& target, ProductionDataset& qaux,
                    const RowSync& sync, const std::function<void()>& afterRow) {
    target.Close();
    target.OpenColumns();
    if (target.Table().empty() || !EveryColumnNamed(target)) {
        const long long deleted = merge::Run(qaux, sync.clear);
        SyncCounts counts = CopyAll(source, target, sync, afterRow);
        counts.deleted = deleted;
        counts.rewritten = true;
        return counts;
    }
    // A table found empty, as on a first cycle, is filled as a plain copy fills it.
    if (!StoredRows::Any(target))
        return CopyAll(source, target, sync, afterRow);

    std::vector<Value> values;
    target.KeepPosted(&values);
    try {
        CopyRows(source, target, sync.copy, afterRow);
    } catch (...) {
        target.KeepPosted(nullptr);
        throw;
    }
    target.KeepPosted(nullptr);
    const WantedRows wanted(std::move(values), target.Columns().size());

    std::vector<int> key;
    for (std::string_view name : sync.key)
        key.push_back(target.FieldByName(name).Column());
    RowDifference difference(wanted, key);
    {
        StoredRows stored(target);
        while (stored.Next())
            difference.AddStored(stored.Row());
    }

    // Every delete goes before the first insert, so none can meet a row written this cycle.
    KeyDeletes deletes(target, key);
    const long long deleteRows = difference.Deletes([&](Row values) { deletes.Add(values); });
    deletes.Flush();
    // Another session changed the table meanwhile, or a key matched other than it read.
    if (deletes.Deleted() != deleteRows)
        return Rewrite(target, qaux, sync, wanted, deletes.Deleted());

    // In the order of the source.
    const auto inserts = difference.Inserts();
    for (std::uint32_t i : inserts)
        target.PostRow(wanted[i]);
    SyncCounts counts;
    counts.kept = difference.Kept();
    counts.deleted = deleteRows;
    counts.inserted = static_cast<long long>(inserts.size());
    return counts;
}

}  // namespace zv
