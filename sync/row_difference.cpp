#include "sync/row_difference.h"

#include <string>

namespace zv {

namespace {

// Consistent with CompareValues: -0 and 0 are the same number.
std::size_t HashValue(const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return std::hash<std::u16string>{}(*text);
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return std::hash<std::int64_t>{}(*whole);
    if (const auto* number = std::get_if<double>(&value))
        return std::hash<double>{}(*number == 0 ? 0.0 : *number);
    return 0;
}

// A stored row is a wanted one when every value reads back as the copy writes it. A value the
// copy leaves to the table's default (NULL) is never taken as known.
bool SameRow(Row stored, Row wanted) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (IsNull(wanted[i]) || CompareValues(stored[i], wanted[i]) != 0)
            return false;
    }
    return true;
}

}  // namespace

std::size_t RowDifference::KeyHash::operator()(Row row) const {
    std::size_t hash = 0;
    for (int k : key)
        hash = hash * 1000003 ^ (HashValue(row[k]) + row[k].index());
    return hash;
}

bool RowDifference::SameKey::operator()(Row a, Row b) const {
    for (int k : key) {
        if (CompareValues(a[k], b[k]) != 0)
            return false;
    }
    return true;
}

RowDifference::RowDifference(const WantedRows& wanted, std::span<const int> key)
    : wanted_(wanted), key_(key.begin(), key.end()), index_(0, KeyHash{key_}, SameKey{key_}) {}

void RowDifference::IndexWanted() {
    indexed_ = true;
    const auto size = static_cast<std::uint32_t>(wanted_.Size());
    index_.reserve(size);
    groupOf_.resize(size);
    next_.assign(size, kNone);
    matched_.assign(size, false);
    for (std::uint32_t i = 0; i < size; ++i) {
        const auto [at, added] =
            index_.try_emplace(wanted_[i], static_cast<std::uint32_t>(groups_.size()));
        if (added)
            groups_.push_back({wanted_[i]});
        Group& group = groups_[at->second];
        next_[i] = group.first;
        group.first = i;
        ++group.wanted;
        groupOf_[i] = at->second;
    }
}

void RowDifference::AddStored(Row row) {
    // An empty table, as a first cycle finds it, needs no index.
    if (!indexed_)
        IndexWanted();
    auto at = index_.find(row);
    if (at == index_.end()) {
        // Only the key: that is all a delete needs.
        std::vector<Value>& key = unwanted_.emplace_back(row.size());
        for (int k : key_)
            key[k] = row[k];
        const Row kept(key);
        groups_.push_back({kept});
        at = index_.emplace(kept, static_cast<std::uint32_t>(groups_.size() - 1)).first;
    }
    Group& group = groups_[at->second];
    ++group.stored;
    if (group.differs)
        return;
    for (std::uint32_t w = group.first; w != kNone; w = next_[w]) {
        if (!matched_[w] && SameRow(row, wanted_[w])) {
            matched_[w] = true;
            return;
        }
    }
    group.differs = true;
}

long long RowDifference::Deletes(const std::function<void(Row)>& remove) const {
    long long rows = 0;
    std::vector<Value> values(key_.size());
    for (const Group& group : groups_) {
        if (group.stored == 0 || group.Kept())
            continue;
        for (std::size_t i = 0; i < key_.size(); ++i)
            values[i] = group.row[key_[i]];
        remove(values);
        rows += group.stored;
    }
    return rows;
}

std::vector<std::uint32_t> RowDifference::Inserts() const {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t i = 0; i < wanted_.Size(); ++i) {
        if (!indexed_ || !groups_[groupOf_[i]].Kept())
            rows.push_back(i);
    }
    return rows;
}

long long RowDifference::Kept() const {
    long long rows = 0;
    for (const Group& group : groups_) {
        if (group.Kept())
            rows += group.stored;
    }
    return rows;
}

}  // namespace zv
