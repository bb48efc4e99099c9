#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "sync/held_back.h"

namespace zv {

// What a row read from the ERP was, to tell whether it changed: a hash of its cells.
using RowPrint = std::uint64_t;

// The rows held back, kept from cycle to cycle by whoever runs the cycles, so that a row found
// once is left out without searching again while it stays the same in the ERP. A held-back row
// is tried again when its ERP row changes and, in any case, once every kRetryEvery. The time
// is always passed in.
class HeldBackMemory {
  public:
    using Time = std::chrono::system_clock::time_point;
    static constexpr std::chrono::minutes kRetryEvery{10};

    // A cycle starts at `now`; what the last one left unfinished is dropped.
    void Begin(Time now);
    // A row the cycle read: true when it is held back, unchanged and tried less than kRetryEvery
    // ago, so that the cycle leaves it out; otherwise a held-back row is tried again.
    bool Skip(HeldRow::Unit unit, const std::string& key, RowPrint print);
    // A row the cycle leaves out: refused by the value rules as it was read, or found by the
    // narrowing. `row.since` is set here. `again`: tried again in the next cycle whatever
    // becomes of it (a row refused only beside another, which may be gone by then), once.
    void Hold(HeldRow row, RowPrint print, bool again = false);
    // Whether a row is held back; cheap, for every row a cycle reads.
    bool Held(HeldRow::Unit unit, std::string_view key) const;
    // Whether a row was held back before this cycle and is tried again in it.
    bool Retried(HeldRow::Unit unit, const std::string& key) const;
    bool Empty(HeldRow::Unit unit) const;

    // The cycle committed: what it held back is remembered, rows tried again and not held back
    // are released, and rows the ERP no longer holds are forgotten.
    HeldBack Commit();
    // The cycle failed or wrote nothing: nothing of it is kept.
    HeldBack Abandon();

  private:
    using Key = std::pair<HeldRow::Unit, std::string>;
    struct Entry {
        HeldRow row;
        RowPrint print = 0;
        Time tried{};
        bool again = false;
    };

    HeldBack Rows(const std::map<Key, Entry>& held) const;

    std::map<Key, Entry> held_;
    mutable Key probe_;  // Held's, so that asking allocates nothing
    // This cycle's.
    Time now_{};
    std::map<Key, Entry> kept_;     // held back in this cycle
    std::map<Key, Entry> retried_;  // held back before, tried again
};

// A hash of a row's cells, for RowPrint.
class RowHasher {
  public:
    void Add(std::string_view cell);
    RowPrint Value() const { return hash_; }

  private:
    RowPrint hash_ = 14695981039346656037ull;
};

}  // namespace zv
