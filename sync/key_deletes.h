#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "db/kind.h"
#include "platform/unfinished_work.h"
#include "sync/cell_match.h"

namespace zv {

class ProductionConnection;

// A key column of a table: its name and kind.
struct KeyColumn {
    std::string name;
    Kind kind;
};

// Deletes every row of a table whose key columns read back as given: text matched byte for
// byte, not by the collation. Many keys go in one statement, which lists them twice: as the
// columns compare (an index on the key serves) and byte for byte. A NULL in a key matches
// nothing. A statement goes out when a batch is full or at Flush.
class KeyDeletes {
  public:
    // `table` is quoted.
    KeyDeletes(ProductionConnection& connection, std::string table, std::vector<KeyColumn> key);
    // Keys added and never sent are a mistake of the caller, caught here unless an exception
    // is unwinding.
    ~KeyDeletes();
    KeyDeletes(const KeyDeletes&) = delete;
    KeyDeletes& operator=(const KeyDeletes&) = delete;

    // A key's cells, one for each key column.
    void Add(std::span<const StoredCell> key);
    // Sends the keys added since the last statement.
    void Flush();
    // Rows the server reported deleted so far.
    std::int64_t Deleted() const { return deleted_; }

  private:
    // Leaves a cell's literal in literal_.
    void MakeLiteral(const KeyColumn& column, StoredCell cell);

    ProductionConnection& connection_;
    std::string table_;
    std::vector<KeyColumn> key_;
    std::string plainColumns_;  // "(a,b": the key columns as they compare
    std::string exactColumns_;  // the same, byte for byte
    std::string literal_;       // the cell being added
    std::string plain_;         // the keys as the columns compare them
    std::string exact_;         // byte for byte
    std::size_t keys_ = 0;
    std::int64_t deleted_ = 0;
    UnfinishedWork unsent_;
};

}  // namespace zv
