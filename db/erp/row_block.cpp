/*
 * Fetches many rows with one SQLFetch into buffers bound per column. The constructor works out
 * what a row costs, derives the number of rows from it and then binds. Fetch overwrites the same
 * buffers, so Present and Cell answer for the last block only.
 */
#include "db/erp/row_block.h"

#include "db/erp/odbc_api.h"

#include <algorithm>

#include "db/erp/odbc_check.h"

namespace zv {

namespace {

// Code units bound for one text value, its terminator included. Columns described wider
// (long types, unknown sizes) get this much and longer values take the slower road.
constexpr SQLULEN kWidestBoundText = 8000;
constexpr std::size_t kMostRowsPerBlock = 256;
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

std::size_t CellBytes(const CellType& type, SQLULEN size) {
    if (type.fetch != CellType::Text)
        return type.bytes;
    // A size of 0 or above 8000 becomes 8000 units; with two-byte units that makes 16002 bytes,
    // terminator included.
    const SQLULEN units = size == 0 || size > kWidestBoundText ? kWidestBoundText : size;
    return (static_cast<std::size_t>(units) + 1) * type.bytes;
}

}  // namespace

RowBlock::Unbind::~Unbind() {
    SQLFreeStmt(statement_, SQL_UNBIND);
    SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
}

RowBlock::RowBlock(SQLHSTMT statement, std::span<const FetchColumn> columns)
    : unbind_(statement), statement_(statement) {
    std::size_t rowBytes = 0;
    buffers_.reserve(columns.size());
    for (const auto& column : columns) {
        const CellType type = CellTypeOf(column.kind);
        const std::size_t bytes = CellBytes(type, column.size);
        rowBytes += bytes + sizeof(SQLLEN);
        // Only the address of the column is kept, so the caller's column array must outlive the
        // block.
        buffers_.push_back({&column, type, bytes, nullptr, {}});
    }
    // With eight-byte indicators, two such widest columns cost 32020 bytes a row, which gives 130
    // rows in 4 MiB. The inner max avoids dividing by zero when there are no columns, and the
    // lower bound keeps one row however wide it is.
    rows_ = std::clamp(kBlockBytes / std::max<std::size_t>(rowBytes, 1), std::size_t{1},
                       kMostRowsPerBlock);
    status_.resize(rows_);

    CheckStatement(SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE,
                                  reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
                   statement);
    CheckStatement(
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows_), 0),
        statement);
    // The driver writes through these addresses at every fetch, so status_ must not be resized
    // after this point.
    CheckStatement(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0), statement);
    CheckStatement(SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0),
                   statement);
    for (auto& b : buffers_) {
        if (b.type.fetch == CellType::None)
            continue;
        b.cells = std::make_unique_for_overwrite<std::byte[]>(rows_ * b.cellBytes);
        b.indicators.resize(rows_);
        CheckStatement(SQLBindCol(statement, b.column->number, b.type.cType, b.cells.get(),
                                  static_cast<SQLLEN>(b.cellBytes), b.indicators.data()),
                       statement);
    }
}

bool RowBlock::Fetch() {
    return CheckFetch(SQLFetch(statement_), statement_);
}

bool RowBlock::Present(std::size_t row) const {
    if (status_[row] == SQL_ROW_ERROR)
        ThrowOdbcError(SQL_HANDLE_STMT, statement_, "The ODBC driver could not read a row");
    return status_[row] != SQL_ROW_NOROW;
}

bool RowBlock::Cell(std::size_t row, std::size_t column, Value& out) const {
    const Buffer& b = buffers_[column];
    if (b.type.fetch == CellType::None) {
        out = Value{};
        return true;
    }
    const SQLLEN indicator = b.indicators[row];
    if (b.type.fetch == CellType::Text && indicator != SQL_NULL_DATA) {
        // The indicator gives the full length in bytes even when the text was cut. Ten two-byte
        // units have a capacity of 20, so an indicator of 24 means a cut value.
        const auto capacity = static_cast<SQLLEN>(b.cellBytes - b.type.bytes);
        if (indicator == SQL_NO_TOTAL || indicator > capacity)
            return false;
    }
    DecodeCell(b.type, b.column->kind, b.cells.get() + row * b.cellBytes, indicator, out);
    return true;
}

}  // namespace zv
