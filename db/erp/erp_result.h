#pragma once

#include <sql.h>

#include <cstddef>
#include <span>
#include <vector>

#include "db/erp/erp_cell.h"
#include "db/kind.h"
#include "db/value.h"

namespace zv {

// Every row of a result, held in memory: one Value per fetched column and row.
class ErpRows {
  public:
    // Reads the rest of the result in blocks of rows. Returns false, holding nothing, when the
    // driver delivers a text longer than it described: such a value cannot be fetched again
    // from a block, so the caller runs the statement again and reads it with ReadByRow.
    bool ReadBlocks(SQLHSTMT statement, std::span<const FetchColumn> columns);
    // Reads the rest of the result one row at a time, each text in as many pieces as it takes.
    void ReadByRow(SQLHSTMT statement, std::span<const FetchColumn> columns);

    std::size_t Count() const { return rows_; }
    const Value& At(std::size_t row, std::size_t column) const {
        return values_[row * width_ + column];
    }
    void Clear();

  private:
    std::vector<Value> values_;
    std::size_t width_ = 0;
    std::size_t rows_ = 0;
};

}  // namespace zv
