/*
 * Runs one query on the ERP connection and hands its rows to a sink, with the values in the order
 * of the declared fields. ReadErpQuery opens the connection and leaves the work to a Reader, which
 * runs the statement, matches fields to columns by name and reads in blocks. When a block cannot
 * deliver a text whole, the Reader starts over with a second run and fetches cell by cell. A
 * driver failure reaches the connection only after the Reader and its statement are gone.
 */
#include "db/erp/erp_reader.h"

#include "db/erp/odbc_api.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "db/erp/erp_cell.h"
#include "db/erp/erp_column_kind.h"
#include "db/erp/erp_connection.h"
#include "db/erp/odbc_check.h"
#include "db/erp/row_block.h"
#include "db/text.h"
#include "platform/error.h"

namespace zv {

namespace {

// Each SQLGetData call on the same column continues where the last one stopped, so the pieces are
// appended until the driver reports that the rest fitted.
void TextByPieces(SQLHSTMT statement, SQLUSMALLINT number, Value& out) {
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
        if (indicator == SQL_NULL_DATA) {
            out = Value{};
            return;
        }
        // The indicator is the length left before this call, and one unit of the buffer goes to
        // the terminator. With two-byte units a piece holds 4094 bytes of text: 5000 units are
        // 10000 bytes, then 5906, then 1812, and arrive as 2047, 2047 and 906 units.
        const bool more = indicator == SQL_NO_TOTAL ||
                          indicator > kPieceBytes - static_cast<SQLLEN>(sizeof(SQLWCHAR));
        const std::size_t units =
            more ? std::size(piece) - 1 : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        text.append(piece, piece + units);
        if (!more)
            break;
    }
    out = std::move(text);
}

// One cell of the current row, fetched on its own.
void CellByItself(SQLHSTMT statement, const FetchColumn& column, Value& out) {
    const CellType type = CellTypeOf(column.kind);
    switch (type.fetch) {
        case CellType::Text:
            return TextByPieces(statement, column.number, out);
        case CellType::None:
            out = Value{};
            return;
        default: {
            // A timestamp is the largest of the fixed-size cells, so its size fits whole numbers
            // and doubles too. The alignment is needed because DecodeCell reads the bytes through
            // a typed pointer.
            alignas(std::max_align_t) std::byte cell[sizeof(SQL_TIMESTAMP_STRUCT)];
            SQLLEN indicator = 0;
            CheckStatement(SQLGetData(statement, column.number, type.cType, cell,
                                      static_cast<SQLLEN>(type.bytes), &indicator),
                           statement);
            DecodeCell(type, column.kind, cell, indicator, out);
        }
    }
}

// The result's columns that the fields stand on, in the order of the fields.
std::vector<FetchColumn> BindFields(const ErpQueryText& query, std::span<const ErpField> fields,
                                    const std::vector<ResultColumn>& result) {
    // Throws on every call, so the code after a check may rely on it: the column exists and has a
    // kind.
    const auto fail = [&](const std::string& message) {
        throw Error(std::string(query.name) + ": " + message);
    };
    if (result.empty())
        fail("CommandText does not return a result set");
    std::vector<FetchColumn> columns;
    for (const ErpField& field : fields) {
        // The first column of that name wins. One without a kind is passed over and ends up
        // reported as not found.
        const auto column = std::ranges::find_if(
            result, [&](const ResultColumn& c) { return c.kind && SameName(c.name, field.name); });
        if (column == result.end())
            fail("Field '" + std::string(field.name) + "' not found");
        if (!ErpAccepts(field.kind, *column->kind)) {
            fail("Type mismatch for field '" + std::string(field.name) +
                 "', expecting: " + std::string(KindName(field.kind)) +
                 " actual: " + std::string(KindName(*column->kind)));
        }
        // Keeps the kind of the column, not of the field, because the cell must be decoded as what
        // the driver sends.
        columns.push_back({column->number, *column->kind, column->size});
    }
    return columns;
}

// ODBC wants the columns it reads ascending; `order` is where each field's column stands.
std::vector<FetchColumn> Ascending(const std::vector<FetchColumn>& columns,
                                   std::vector<std::size_t>& order) {
    // Sorts indexes rather than columns, so that each field can still be found afterwards. Fields
    // on columns 5, 2, 5 give the read list 2, 5 and the order 1, 0, 1.
    std::vector<std::size_t> byNumber(columns.size());
    for (std::size_t i = 0; i < byNumber.size(); ++i)
        byNumber[i] = i;
    std::ranges::stable_sort(byNumber, {}, [&](std::size_t i) { return columns[i].number; });
    std::vector<FetchColumn> sorted;
    order.assign(columns.size(), 0);
    for (std::size_t i = 0; i < byNumber.size(); ++i) {
        // A column two fields stand on is read once.
        if (sorted.empty() || sorted.back().number != columns[byNumber[i]].number)
            sorted.push_back(columns[byNumber[i]]);
        order[byNumber[i]] = sorted.size() - 1;
    }
    return sorted;
}

// Holds the connection, query, fields and sink by reference or view, so they must outlive it. The
// value vectors are refilled for each row.
class Reader {
  public:
    Reader(ErpConnection& connection, const ErpQueryText& query, std::span<const ErpField> fields,
           ErpRowSink& sink)
        : connection_(connection), query_(query), fields_(fields), sink_(sink) {}

    std::size_t Read() {
        Run();
        const std::vector<FetchColumn> bound =
            BindFields(query_, fields_, DescribeResult(statement_->Get()));
        read_ = Ascending(bound, order_);
        // Both tests are needed: the order 0, 0, 1 is sorted, but two fields share a column, so
        // the cells cannot be given as they are.
        inOrder_ = read_.size() == order_.size() && std::ranges::is_sorted(order_);
        cells_.resize(read_.size());
        row_.resize(fields_.size());
        // A driver that delivers a text longer than it said gets the query run once more and
        // read row by row.
        if (!ReadBlocks()) {
            // Rows of the block pass may already have reached the sink and will come again, so it
            // is told to restart and the count goes back to 0. The column matching of the first
            // run is kept.
            sink_.Restart();
            rows_ = 0;
            Run();
            ReadByRow();
        }
        statement_.reset();
        return rows_;
    }

  private:
    void Run() {
        // Without this the old statement would live until the new one has been made, and two would
        // be open on the connection at once.
        statement_.reset();
        statement_.emplace(connection_.NewStatement());
        statement_->ExecDirect(query_.sql);
        Moved(connection_.Progress());
    }

    void Give() {
        if (inOrder_) {
            sink_.Row(cells_);
        } else {
            // Same alternatives from row to row: the text room is reused.
            for (std::size_t i = 0; i < row_.size(); ++i)
                row_[i] = cells_[order_[i]];
            sink_.Row(row_);
        }
        ++rows_;
    }

    bool ReadBlocks() {
        RowBlock block(statement_->Get(), read_);
        while (block.Fetch()) {
            Moved(connection_.Progress());
            for (std::size_t r = 0; r < block.Fetched(); ++r) {
                if (!block.Present(r))
                    continue;
                for (std::size_t c = 0; c < read_.size(); ++c) {
                    // Gives up in the middle of a row: this row is not given, but the ones before
                    // it have been. The block is gone before Run frees its statement.
                    if (!block.Cell(r, c, cells_[c]))
                        return false;
                }
                Give();
            }
        }
        return true;
    }

    void ReadByRow() {
        const SQLHSTMT statement = statement_->Get();
        while (CheckFetch(SQLFetch(statement), statement)) {
            // Progress is reported for each row here, not for each block.
            Moved(connection_.Progress());
            for (std::size_t c = 0; c < read_.size(); ++c)
                CellByItself(statement, read_[c], cells_[c]);
            Give();
        }
    }

    ErpConnection& connection_;
    const ErpQueryText& query_;
    std::span<const ErpField> fields_;
    ErpRowSink& sink_;
    std::optional<OdbcStatement> statement_;
    std::vector<FetchColumn> read_;
    std::vector<std::size_t> order_;  // of each field: its place in read_
    std::vector<Value> cells_;        // as read_
    std::vector<Value> row_;          // as the fields
    std::size_t rows_ = 0;
    bool inOrder_ = false;
};

}  // namespace

std::size_t ReadErpQuery(ErpConnection& connection, const ErpQueryText& query,
                         std::span<const ErpField> fields, ErpRowSink& sink) {
    connection.Open();
    // The error is copied out of the handler so that it outlives the Reader. Other exceptions,
    // such as a field that does not match, pass straight through and leave the connection open.
    std::optional<OdbcError> failed;
    {
        // The statement goes before the connection hears of its failure.
        Reader reader(connection, query, fields, sink);
        try {
            return reader.Read();
        } catch (const OdbcError& e) {
            failed.emplace(e);
        }
    }
    connection.Raise(*failed);
}

}  // namespace zv
