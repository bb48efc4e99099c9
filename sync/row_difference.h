#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/kind.h"
#include "sync/cell_match.h"
#include "sync/wanted_rows.h"

namespace zv {

// A stored row: a cell a column of the wanted rows, in their order.
using StoredRow = std::span<const StoredCell>;

// What a table must lose and gain to hold exactly the wanted rows, key by key: a key whose
// stored rows are its wanted rows, as multisets, is kept; every other key the table holds is
// deleted, and the wanted rows of every key not kept are inserted. Stored rows come in any
// order and are not kept; only the keys of stored rows that nothing wants are.
class RowDifference {
  public:
    // `kinds` of every column of the wanted rows; `key` the indexes of the key columns.
    RowDifference(const WantedRows& wanted, std::span<const Kind> kinds,
                  std::span<const std::size_t> key);
    RowDifference(const RowDifference&) = delete;
    RowDifference& operator=(const RowDifference&) = delete;

    void AddStored(StoredRow row);

    // Calls `remove` with the cells of each key to delete, in `key`'s order; returns the
    // stored rows they hold.
    long long Deletes(const std::function<void(StoredRow key)>& remove) const;
    // The wanted rows to insert, in their own order.
    std::vector<std::uint32_t> Inserts() const;
    long long Kept() const;

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Group {
        std::size_t hash;
        std::uint32_t first = kNone;     // the first wanted row of the key; next_ links the others
        std::uint32_t unwanted = kNone;  // else: its key in unwanted_
        std::uint32_t wanted = 0;
        std::uint32_t stored = 0;
        bool differs = false;  // a stored row of the key is none of its wanted rows
        bool Kept() const { return stored > 0 && !differs && stored == wanted; }
    };

    std::size_t KeyHash(StoredRow row) const;
    StoredCell KeyCell(const Group& group, std::size_t k) const;
    bool SameKey(const Group& group, StoredRow row) const;
    bool SameRow(StoredRow stored, std::uint32_t wanted) const;
    // The group of `row`'s key; kNone when there is none.
    std::uint32_t Find(std::size_t hash, StoredRow row) const;
    void Insert(std::uint32_t group);
    // Puts the group in its slot, or the first free one after it.
    void Place(std::uint32_t group);
    void Grow();
    void IndexWanted();

    const WantedRows& wanted_;
    std::vector<Kind> kinds_;
    std::vector<std::size_t> key_;
    std::vector<Group> groups_;
    std::vector<std::uint32_t> slots_;    // open addressing: group + 1, 0 for none
    std::vector<std::uint32_t> groupOf_;  // of each wanted row
    std::vector<std::uint32_t> next_;     // the next wanted row of the same key
    std::vector<bool> matched_;           // of each wanted row
    std::deque<std::vector<std::optional<std::string>>> unwanted_;  // keys nothing wants
};

}  // namespace zv
