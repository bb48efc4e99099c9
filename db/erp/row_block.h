#pragma once

#include "db/erp/odbc_api.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "db/erp/erp_cell.h"
#include "db/value.h"

namespace zv {

// The buffers of a block of rows, bound column by column to a statement for as long as the
// block lives; nothing of them stays behind in the statement afterwards.
class RowBlock {
  public:
    RowBlock(SQLHSTMT statement, std::span<const FetchColumn> columns);
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;

    // Fetches the next block of rows; false at the end of the result.
    bool Fetch();
    // The rows of the last block.
    std::size_t Fetched() const { return static_cast<std::size_t>(fetched_); }
    // Whether a row of the last block holds data; throws for one the driver could not read.
    bool Present(std::size_t row) const;
    // A cell of the last block, into `out`; false when its text was longer than the column's
    // buffer.
    bool Cell(std::size_t row, std::size_t column, Value& out) const;

  private:
    // Clears the statement's pointers into this block; the first member, so that it also runs
    // when binding fails half way.
    class Unbind {
      public:
        explicit Unbind(SQLHSTMT statement) : statement_(statement) {}
        ~Unbind();
        Unbind(const Unbind&) = delete;
        Unbind& operator=(const Unbind&) = delete;

      private:
        SQLHSTMT statement_;
    };

    struct Buffer {
        const FetchColumn* column;
        CellType type;
        std::size_t cellBytes;  // text: its terminator included
        // Not zeroed: a wide text column takes megabytes a block, of which the driver writes
        // only what its values fill, so most pages are never touched.
        std::unique_ptr<std::byte[]> cells;
        std::vector<SQLLEN> indicators;
    };

    Unbind unbind_;
    SQLHSTMT statement_;
    std::vector<Buffer> buffers_;
    std::size_t rows_ = 0;
    SQLULEN fetched_ = 0;
    std::vector<SQLUSMALLINT> status_;
};

}  // namespace zv
