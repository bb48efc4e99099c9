/*
 * Turns the open result of a statement into values in memory, row after row in one flat vector.
 * The block path decodes cells out of a RowBlock and gives up when a cell cannot be had from it;
 * the row path asks the driver for each cell and joins long texts from pieces. Both paths clear
 * the object first, so a second attempt does not mix with the first.
 */
#include "db/erp/erp_result.h"

#include <sqlext.h>

#include <algorithm>
#include <string>

#include "db/erp/odbc_check.h"
#include "db/ole_date.h"
#include "platform/error.h"
#include "db/erp/row_block.h"

namespace zv {

namespace {

void CheckStatement(SQLRETURN rc, SQLHSTMT statement) {
    CheckOdbc(rc, SQL_HANDLE_STMT, statement);
}

// Each SQLGetData call goes on where the last one stopped, and the indicator gives the bytes still
// to come, or SQL_NO_TOTAL. With two-byte units a piece is 4096 bytes, its last unit kept for the
// terminator: 5000 characters arrive as 2047, 2047 and 906.
Value TextByPieces(SQLHSTMT statement, SQLUSMALLINT number) {
    std::u16string text;
    SQLWCHAR piece[2048];
    constexpr SQLLEN kPieceBytes = sizeof piece;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(statement, number, SQL_C_WCHAR, piece, kPieceBytes, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        CheckStatement(rc, statement);
        if (indicator == SQL_NULL_DATA)
            return Value{};
        const bool more = indicator == SQL_NO_TOTAL ||
                          indicator > kPieceBytes - static_cast<SQLLEN>(sizeof(SQLWCHAR));
        const std::size_t units =
            more ? std::size(piece) - 1 : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        text.append(piece, piece + units);
        if (!more)
            break;
    }
    return text;
}

// One cell of the current row, fetched on its own.
Value CellByItself(SQLHSTMT statement, const FetchColumn& column) {
    const CellType type = CellTypeOf(column.kind);
    switch (type.fetch) {
        case CellType::Text:
            return TextByPieces(statement, column.number);
        case CellType::None:
            return Value{};
        default: {
            // Holds at most a timestamp, so a cell type of more bytes needs a larger buffer; the
            // alignment lets the driver write a struct in place.
            alignas(std::max_align_t) std::byte cell[sizeof(SQL_TIMESTAMP_STRUCT)];
            SQLLEN indicator = 0;
            CheckStatement(SQLGetData(statement, column.number, type.cType, cell,
                                      static_cast<SQLLEN>(type.bytes), &indicator),
                           statement);
            return DecodeCell(type, column.kind, cell, indicator);
        }
    }
}

}  // namespace

void ErpRows::Clear() {
    values_ = {};
    width_ = 0;
    rows_ = 0;
}

bool ErpRows::ReadBlocks(SQLHSTMT statement, std::span<const FetchColumn> columns) {
    Clear();
    width_ = columns.size();
    RowBlock block(statement, columns);
    while (block.Fetch()) {
        for (std::size_t r = 0; r < block.Fetched(); ++r) {
            if (!block.Present(r))
                continue;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                std::optional<Value> cell = block.Cell(r, c);
                if (!cell) {
                    // Drops the rows taken so far, so that a false return leaves no partial
                    // result.
                    Clear();
                    return false;
                }
                values_.push_back(std::move(*cell));
            }
            ++rows_;
        }
    }
    return true;
}

void ErpRows::ReadByRow(SQLHSTMT statement, std::span<const FetchColumn> columns) {
    Clear();
    width_ = columns.size();
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA)
            break;
        CheckStatement(rc, statement);
        // In the order given: ODBC drivers may serve SQLGetData only for ascending column numbers.
        for (const auto& column : columns)
            values_.push_back(CellByItself(statement, column));
        ++rows_;
    }
}

}  // namespace zv
