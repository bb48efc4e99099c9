#include "sync/row_sync.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "db/production/key_deletes.h"
#include "db/production/production_dataset.h"
#include "db/production/stored_rows.h"
#include "sync/merge_statements.h"

namespace zv {

namespace {

constexpr std::string_view kLineKey[] = {"ide", "ids", "idanyo", "idped", "idlinped"};
constexpr std::string_view kOrderKey[] = {"ide", "idser", "anyo", "id"};

using Row = std::span<const Value>;

// The rows the copy makes, one value a column as the table would give them back.
class WantedRows {
  public:
    WantedRows(std::vector<Value> values, std::size_t width)
        : values_(std::move(values)), width_(width) {}
    std::size_t Size() const { return width_ == 0 ? 0 : values_.size() / width_; }
    Row operator[](std::size_t i) const { return Row(values_).subspan(i * width_, width_); }

  private:
    std::vector<Value> values_;
    std::size_t width_;
};

std::weak_ordering CompareKey(Row a, Row b, std::span<const int> key) {
    for (int k : key) {
        const auto order = CompareValues(a[k], b[k]);
        if (order != 0)
            return order;
    }
    return std::weak_ordering::equivalent;
}

// A stored row is the wanted one when every value reads back as the copy writes it. A value the
// copy leaves to the table's default (NULL) is never taken as known.
bool SameRow(Row stored, Row wanted) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (IsNull(wanted[i]) || CompareValues(stored[i], wanted[i]) != 0)
            return false;
    }
    return true;
}

// Whether the stored rows of one key are the wanted rows of that key, as multisets.
bool SameRows(const std::vector<std::vector<Value>>& stored, const WantedRows& wanted,
              std::span<const std::uint32_t> group) {
    if (stored.size() != group.size())
        return false;
    std::vector<bool> used(stored.size(), false);
    for (std::uint32_t w : group) {
        std::size_t s = 0;
        while (s < stored.size() && (used[s] || !SameRow(stored[s], wanted[w])))
            ++s;
        if (s == stored.size())
            return false;
        used[s] = true;
    }
    return true;
}

struct Plan {
    std::vector<Value> deleteKeys;  // the key values of each stored key to delete, in turn
    long long deleteRows = 0;       // the stored rows those keys hold
    std::vector<std::uint32_t> inserts;
    long long kept = 0;
};

// Walks the stored rows and the wanted rows, both in key order, and plans the difference.
// False when the stored rows could not be matched with certainty.
bool PlanDifference(ProductionDataset& target, std::span<const int> key, const WantedRows& wanted,
                    std::span<const std::uint32_t> order, Plan& plan) {
    StoredRows stored(target, key);
    bool more = stored.Next();
    std::vector<std::vector<Value>> group;
    std::size_t w = 0;
    while (more || w < order.size()) {
        const auto side = !more               ? std::weak_ordering::greater
                          : w == order.size() ? std::weak_ordering::less
                                              : CompareKey(stored.Row(), wanted[order[w]], key);
        std::size_t end = w;
        if (side >= 0) {
            end = w + 1;
            while (end < order.size() && CompareKey(wanted[order[end]], wanted[order[w]], key) == 0)
                ++end;
        }
        group.clear();
        if (side <= 0) {
            group.push_back(stored.Row());
            while ((more = stored.Next()) && CompareKey(stored.Row(), group.front(), key) == 0)
                group.push_back(stored.Row());
        }
        const auto keys = order.subspan(w, end - w);
        if (side == 0 && SameRows(group, wanted, keys)) {
            plan.kept += static_cast<long long>(group.size());
        } else {
            if (!group.empty()) {
                for (int k : key)
                    plan.deleteKeys.push_back(group.front()[k]);
                plan.deleteRows += static_cast<long long>(group.size());
            }
            plan.inserts.insert(plan.inserts.end(), keys.begin(), keys.end());
        }
        w = end;
    }
    return stored.InOrder();
}

bool EveryColumnNamed(const ProductionDataset& target) {
    std::vector<bool> named(target.Columns().size(), false);
    for (const auto& field : target.Fields()) {
        if (field->Column() >= 0)
            named[static_cast<std::size_t>(field->Column())] = true;
    }
    return std::ranges::all_of(named, [](bool n) { return n; });
}

SyncCounts Rewrite(ProductionDataset& target, ProductionDataset& qaux, const RowSync& sync,
                   const WantedRows& wanted, long long deletedBefore = 0) {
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

    if (target.Table().empty() || !EveryColumnNamed(target))
        return Rewrite(target, qaux, sync, wanted);

    std::vector<int> key;
    for (std::string_view name : sync.key)
        key.push_back(target.FieldByName(name).Column());
    std::vector<std::uint32_t> order(wanted.Size());
    std::iota(order.begin(), order.end(), 0u);
    std::ranges::stable_sort(order, [&](std::uint32_t a, std::uint32_t b) {
        return CompareKey(wanted[a], wanted[b], key) < 0;
    });

    Plan plan;
    if (!PlanDifference(target, key, wanted, order, plan))
        return Rewrite(target, qaux, sync, wanted);
    // Every delete goes before the first insert, so none can meet a row written this cycle.
    KeyDeletes deletes(target, key);
    const Row keys(plan.deleteKeys);
    for (std::size_t at = 0; at < keys.size(); at += key.size())
        deletes.Add(keys.subspan(at, key.size()));
    deletes.Flush();
    // Another session changed the table meanwhile, or a key matched other than it read.
    if (deletes.Deleted() != plan.deleteRows)
        return Rewrite(target, qaux, sync, wanted, deletes.Deleted());

    // In the order of the source: a table found empty is filled as a plain copy fills it.
    std::ranges::sort(plan.inserts);
    for (std::uint32_t i : plan.inserts)
        target.PostRow(wanted[i]);
    SyncCounts counts;
    counts.kept = plan.kept;
    counts.deleted = plan.deleteRows;
    counts.inserted = static_cast<long long>(plan.inserts.size());
    return counts;
}

}  // namespace zv
