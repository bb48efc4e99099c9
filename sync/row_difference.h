#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "db/value.h"

namespace zv {

using Row = std::span<const Value>;

// The rows a copy makes, one value a column as the table would give them back.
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

// What a table must lose and gain to hold exactly the wanted rows, key by key: a key whose
// stored rows are its wanted rows, as multisets, is kept; every other key the table holds is
// deleted, and the wanted rows of every key not kept are inserted. Stored rows come in any
// order and are not kept; only the keys of stored rows that nothing wants are.
class RowDifference {
  public:
    // `key` are the indexes of the key columns.
    RowDifference(const WantedRows& wanted, std::span<const int> key);
    // The index's hash and equality look at key_ where it is.
    RowDifference(const RowDifference&) = delete;
    RowDifference& operator=(const RowDifference&) = delete;

    void AddStored(Row row);

    // Calls `remove` with the key values of each key to delete, in `key`'s order; returns the
    // stored rows they hold.
    long long Deletes(const std::function<void(Row)>& remove) const;
    // The wanted rows to insert, in their own order.
    std::vector<std::uint32_t> Inserts() const;
    long long Kept() const;

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Group {
        Row row;                      // a row with the key's values
        std::uint32_t first = kNone;  // the first wanted row of the key; next_ links the others
        std::uint32_t wanted = 0;
        std::uint32_t stored = 0;
        bool differs = false;  // a stored row of the key is none of its wanted rows
        bool Kept() const { return stored > 0 && !differs && stored == wanted; }
    };
    struct KeyHash {
        std::span<const int> key;
        std::size_t operator()(Row row) const;
    };
    struct SameKey {
        std::span<const int> key;
        bool operator()(Row a, Row b) const;
    };

    void IndexWanted();

    const WantedRows& wanted_;
    std::vector<int> key_;
    std::vector<Group> groups_;
    std::vector<std::uint32_t> groupOf_;       // of each wanted row
    std::vector<std::uint32_t> next_;          // the next wanted row of the same key
    std::vector<bool> matched_;                // of each wanted row
    std::deque<std::vector<Value>> unwanted_;  // the key of each stored key nothing wants
    bool indexed_ = false;
    std::unordered_map<Row, std::uint32_t, KeyHash, SameKey> index_;
};

}  // namespace zv
