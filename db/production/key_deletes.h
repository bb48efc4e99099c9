#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "db/value.h"

namespace zv {

class ProductionDataset;

// Deletes every row of a dataset's table whose key columns read back as given: text matched
// byte for byte, not by the collation. Many keys go in one statement, which lists them twice:
// as the columns compare (an index on the key serves) and byte for byte. A NULL in a key matches
// nothing.
class KeyDeletes {
  public:
    // `dataset` is open on the columns of one table; `key` are indexes of its columns.
    KeyDeletes(ProductionDataset& dataset, std::span<const int> key);

    // A key's values, one for each key column, as a row of the table reads them.
    void Add(std::span<const Value> key);
    // Sends the keys added since the last statement.
    void Flush();
    // Rows the server reported deleted so far.
    std::int64_t Deleted() const { return deleted_; }

  private:
    ProductionDataset& dataset_;
    std::vector<int> key_;
    std::string plain_;  // the keys as the columns compare them
    std::string exact_;  // byte for byte
    std::size_t keys_ = 0;
    std::int64_t deleted_ = 0;
};

}  // namespace zv
