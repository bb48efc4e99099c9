#include "db/erp/erp_result.h"

#include <sqlext.h>

#include <algorithm>
#include <string>

#include "db/erp/erp_column_kind.h"
#include "db/erp/odbc_check.h"
#include "db/erp/row_block.h"

namespace zv {

namespace {

bool AttributeIsTrue(SQLHSTMT statement, SQLUSMALLINT number, SQLUSMALLINT attribute) {
    SQLLEN value = SQL_FALSE;
    const SQLRETURN rc = SQLColAttribute(statement, number, attribute, nullptr, 0, nullptr, &value);
    return SQL_SUCCEEDED(rc) && value == SQL_TRUE;
}

void CheckStatement(SQLRETURN rc, SQLHSTMT statement) {
    CheckOdbc(rc, SQL_HANDLE_STMT, statement);
}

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

std::vector<ResultColumn> DescribeResult(SQLHSTMT statement) {
    SQLSMALLINT count = 0;
    CheckStatement(SQLNumResultCols(statement, &count), statement);
    std::vector<ResultColumn> columns;
    std::vector<SQLCHAR> name(256);
    for (SQLUSMALLINT number = 1;
         number <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(count, 0)); ++number) {
        OdbcColumnType type;
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT nullable = 0;
        auto describe = [&] {
            CheckStatement(SQLDescribeCol(statement, number, name.data(),
                                          static_cast<SQLSMALLINT>(name.size()), &nameLength,
                                          &type.type, &type.size, &type.digits, &nullable),
                           statement);
        };
        describe();
        if (static_cast<std::size_t>(nameLength) >= name.size()) {
            name.resize(static_cast<std::size_t>(nameLength) + 1);
            describe();
        }
        if (type.type == SQL_TINYINT || type.type == SQL_SMALLINT) {
            type.isUnsigned = AttributeIsTrue(statement, number, SQL_DESC_UNSIGNED);
        } else if (type.type == SQL_INTEGER) {
            type.autoIncrement = AttributeIsTrue(statement, number, SQL_DESC_AUTO_UNIQUE_VALUE);
        }
        const auto length = std::min(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)),
                                     name.size() - 1);
        columns.push_back(
            {std::string(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length)), number,
             ErpColumnKind(type), type.size});
    }
    return columns;
}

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
        for (const auto& column : columns)
            values_.push_back(CellByItself(statement, column));
        ++rows_;
    }
}

}  // namespace zv
