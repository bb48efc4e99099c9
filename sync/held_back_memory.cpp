/*
 * Remembers refused rows between cycles in `held_`, while a running cycle collects its own
 * findings in `kept_` and `retried_`. Begin comes first, then Skip and Hold for the rows, and at
 * the end Commit makes `kept_` the new memory or Abandon leaves `held_` as it was.
 */
#include "sync/held_back_memory.h"

namespace zv {

void HeldBackMemory::Begin(Time now) {
    now_ = now;
    kept_.clear();
    retried_.clear();
}

bool HeldBackMemory::Skip(HeldRow::Unit unit, const std::string& key, RowPrint print) {
    const auto found = held_.find(Key{unit, key});
    if (found == held_.end())
        return false;
    const Entry& entry = found->second;
    if (entry.print == print && !entry.again && now_ - entry.tried < kRetryEvery) {
        // Copied with its old `tried`, so skipping does not extend the wait: a row tried at 12:00
        // and skipped at 12:05 is due at 12:10.
        kept_.insert(*found);
        return true;
    }
    retried_.insert(*found);
    return false;
}

void HeldBackMemory::Hold(HeldRow row, RowPrint print, bool again) {
    Key key{row.unit, row.key};
    const auto before = held_.find(key);
    row.since = before != held_.end() ? before->second.row.since : now_;
    // Held back again after one such try: it waits as any other.
    if (again && before != held_.end() && before->second.again)
        again = false;
    kept_.insert_or_assign(std::move(key), Entry{std::move(row), print, now_, again});
}

bool HeldBackMemory::Held(HeldRow::Unit unit, std::string_view key) const {
    if (held_.empty())
        return false;
    probe_.first = unit;
    probe_.second.assign(key);
    return held_.contains(probe_);
}

bool HeldBackMemory::Retried(HeldRow::Unit unit, const std::string& key) const {
    return retried_.contains(Key{unit, key});
}

bool HeldBackMemory::Empty(HeldRow::Unit unit) const {
    for (const auto& [key, entry] : held_) {
        if (key.first == unit)
            return false;
    }
    return true;
}

HeldBack HeldBackMemory::Rows(const std::map<Key, Entry>& held) const {
    HeldBack change;
    for (const auto& [key, entry] : held)
        change.rows.push_back(entry.row);
    return change;
}

HeldBack HeldBackMemory::Commit() {
    HeldBack change = Rows(kept_);
    for (const auto& [key, entry] : kept_) {
        if (!held_.contains(key))
            change.newlyHeld.push_back(entry.row);
    }
    // A row tried again and refused again is in `held_` as well as `kept_`, so it counts neither
    // as new nor as released.
    for (const auto& [key, entry] : retried_) {
        if (!kept_.contains(key))
            change.released.push_back(entry.row);
    }
    held_ = std::move(kept_);
    // Also clears the moved-from `kept_`, ready for the next cycle.
    Begin(now_);
    return change;
}

HeldBack HeldBackMemory::Abandon() {
    Begin(now_);
    return Rows(held_);
}

void RowHasher::Add(std::string_view cell) {
    // FNV-1a over the cell's length and bytes, so that cells cannot run into each other.
    const auto byte = [this](unsigned char b) {
        hash_ ^= b;
        hash_ *= 1099511628211ull;
    };
    // The length goes in first, lowest byte first: "ab", "c" feeds 2, ab, 1, c, while "a", "bc"
    // feeds 1, a, 2, bc.
    for (std::size_t n = cell.size(), i = 0; i < sizeof n; ++i, n >>= 8)
        byte(static_cast<unsigned char>(n & 0xFF));
    for (const char c : cell)
        byte(static_cast<unsigned char>(c));
}

}  // namespace zv
