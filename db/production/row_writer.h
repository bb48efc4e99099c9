#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unfinished_work.h"

namespace zv {

class ProductionConnection;

// Rows into one table as multi-row INSERTs, the way a table writer is used: rows go in, and a
// statement goes out when a batch is full or at Flush, never behind the caller's back. A batch
// whose affected-row count differs from its rows fails.
class RowWriter {
  public:
    // `head` is "INSERT INTO t (a, b) VALUES ".
    RowWriter(ProductionConnection& connection, std::string head);
    // Rows added and never sent are a mistake of the caller, caught here unless an exception
    // is unwinding.
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // One row's values as "(...)".
    void Add(std::string_view values);
    // Sends the rows added since the last statement.
    void Flush();
    // Rows sent so far.
    std::int64_t Written() const { return written_; }

  private:
    ProductionConnection& connection_;
    std::string head_;
    std::string statement_;
    std::size_t rows_ = 0;  // held in statement_
    std::size_t bytes_ = 0;
    std::int64_t written_ = 0;
    UnfinishedWork unsent_;
};

}  // namespace zv
