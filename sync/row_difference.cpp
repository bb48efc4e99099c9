/*
 * Works out which keys of a table to delete, insert or keep by grouping rows under their key in a
 * hash table with open addressing. The constructor groups the wanted rows; AddStored then ticks
 * off one equal wanted row for each stored row, or marks the group as differing. Deletes, Inserts
 * and Kept only read those tallies, so they give the final answer once the last stored row is
 * added. The wanted rows are held by reference and must outlive the object unchanged.
 */
#include "sync/row_difference.h"

#include <bit>

namespace zv {

RowDifference::RowDifference(const WantedRows& wanted, std::span<const Kind> kinds,
                             std::span<const std::size_t> key)
    : wanted_(wanted), kinds_(kinds.begin(), kinds.end()), key_(key.begin(), key.end()) {
    IndexWanted();
}

std::size_t RowDifference::KeyHash(StoredRow row) const {
    std::size_t hash = 0;
    // Equal keys must land on the same hash, so HashCell has to agree with SameCell on what is
    // equal.
    for (std::size_t k : key_)
        hash = hash * 1000003 ^ HashCell(kinds_[k], row[k]);
    return hash;
}

StoredCell RowDifference::KeyCell(const Group& group, std::size_t k) const {
    // `k` counts within the key, not the columns: a wanted row is asked for column key_[k], while
    // an unwanted key is stored as key cells alone.
    if (group.first != kNone)
        return wanted_.Cell(group.first, key_[k]);
    const std::optional<std::string>& cell = unwanted_[group.unwanted][k];
    return cell ? StoredCell(*cell) : std::nullopt;
}

bool RowDifference::SameKey(const Group& group, StoredRow row) const {
    for (std::size_t k = 0; k < key_.size(); ++k) {
        const StoredCell mine = KeyCell(group, k);
        const StoredCell theirs = row[key_[k]];
        // Unlike in SQL, two NULLs match here; a NULL and a value do not.
        if (!mine || !theirs) {
            if (mine.has_value() != theirs.has_value())
                return false;
            continue;
        }
        if (!SameCell(kinds_[key_[k]], theirs, *mine))
            return false;
    }
    return true;
}

// A stored row is a wanted one when every value reads back as the copy writes it.
bool RowDifference::SameRow(StoredRow stored, std::uint32_t wanted) const {
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        if (!SameCell(kinds_[i], stored[i], wanted_.Cell(wanted, i)))
            return false;
    }
    return true;
}

std::uint32_t RowDifference::Find(std::size_t hash, StoredRow row) const {
    // The slot count is a power of two, so the mask does the work of a modulo. The probe ends
    // because Insert keeps at least half of the slots free.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = slots_[at];
        if (slot == 0)
            return kNone;
        const Group& group = groups_[slot - 1];
        if (group.hash == hash && SameKey(group, row))
            return slot - 1;
    }
}

void RowDifference::Insert(std::uint32_t group) {
    // With 16 slots the eighth group gives (8 + 1) * 2 = 18, so the table grows to 32.
    if ((groups_.size() + 1) * 2 > slots_.size())
        Grow();
    Place(group);
}

void RowDifference::Place(std::uint32_t group) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = groups_[group].hash & mask;
    while (slots_[at] != 0)
        at = (at + 1) & mask;
    slots_[at] = group + 1;
}

void RowDifference::Grow() {
    slots_.assign(std::bit_ceil(std::max<std::size_t>(16, groups_.size() * 4)), 0);
    for (std::uint32_t g = 0; g < groups_.size(); ++g)
        Place(g);
}

void RowDifference::IndexWanted() {
    const auto size = static_cast<std::uint32_t>(wanted_.Size());
    slots_.assign(std::bit_ceil(std::max<std::size_t>(16, std::size_t{size} * 2)), 0);
    groupOf_.resize(size);
    next_.assign(size, kNone);
    matched_.assign(size, false);
    std::vector<StoredCell> row(kinds_.size());
    for (std::uint32_t i = 0; i < size; ++i) {
        // Only the key cells are filled; KeyHash and Find look at no others.
        for (std::size_t k : key_)
            row[k] = wanted_.Cell(i, k);
        const std::size_t hash = KeyHash(row);
        std::uint32_t g = Find(hash, row);
        if (g == kNone) {
            g = static_cast<std::uint32_t>(groups_.size());
            groups_.push_back({hash});
            Insert(g);
        }
        // Taken after the push_back above, which may move the groups.
        Group& group = groups_[g];
        next_[i] = group.first;
        group.first = i;
        ++group.wanted;
        groupOf_[i] = g;
    }
}

void RowDifference::AddStored(StoredRow row) {
    const std::size_t hash = KeyHash(row);
    std::uint32_t g = Find(hash, row);
    if (g == kNone) {
        // Only the key: that is all a delete needs.
        std::vector<std::optional<std::string>>& key = unwanted_.emplace_back(key_.size());
        for (std::size_t k = 0; k < key_.size(); ++k) {
            if (row[key_[k]])
                key[k].emplace(*row[key_[k]]);
        }
        g = static_cast<std::uint32_t>(groups_.size());
        groups_.push_back({hash});
        groups_.back().unwanted = static_cast<std::uint32_t>(unwanted_.size() - 1);
        Insert(g);
    }
    Group& group = groups_[g];
    ++group.stored;
    // One differing row condemns the whole key, so further rows are only counted, for the total
    // Deletes returns.
    if (group.differs)
        return;
    for (std::uint32_t w = group.first; w != kNone; w = next_[w]) {
        // A wanted row is used up by its match: with one wanted and two equal stored rows, the
        // second finds none left and the key differs.
        if (!matched_[w] && SameRow(row, w)) {
            matched_[w] = true;
            return;
        }
    }
    group.differs = true;
}

long long RowDifference::Deletes(const std::function<void(StoredRow)>& remove) const {
    long long rows = 0;
    std::vector<StoredCell> cells(key_.size());
    for (const Group& group : groups_) {
        if (group.stored == 0 || group.Kept())
            continue;
        for (std::size_t k = 0; k < key_.size(); ++k)
            cells[k] = KeyCell(group, k);
        // The buffer is refilled for the next key, so `remove` must not hold on to the span.
        remove(cells);
        rows += group.stored;
    }
    return rows;
}

std::vector<std::uint32_t> RowDifference::Inserts() const {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t i = 0; i < wanted_.Size(); ++i) {
        // Goes by key, not by row: with two wanted rows and one of them stored, the key is deleted
        // and both are inserted.
        if (!groups_[groupOf_[i]].Kept())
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
