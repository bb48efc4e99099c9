/*
 * Copies pending order lines and headers from the ERP into the production tables over the raw
 * client interfaces and returns the row counts and the time taken. Copy fetches a result through
 * BlockReader in blocks, has each cell written as an SQL literal and hands each row to Inserts,
 * which sends the statements; Guarded runs a follow-up statement only when its query counts
 * something. FloorCycle fixes the order, and does nothing more when the ERP returns no lines.
 * Outside the one-by-one mode, the first Copy opens the transaction that FloorCycle commits, and
 * both copies share one FloorBatch.
 */
#include "bench/floor_cycle.h"

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "bench/mysql_link.h"
#include "bench/odbc.h"
#include "db/erp/odbc_check.h"
#include "platform/error.h"
#include "sync/merge_statements.h"
#include "sync/target_table.h"

namespace zv::bench {

namespace {

// How one ERP column becomes one literal of the INSERT.
enum class Form {
    Text,     // UTF-16 in, at most `cut` code units kept, UTF-8 escaped in quotes out
    Whole,    // an integer column as a 32-bit integer
    Rounded,  // a float column rounded to a 32-bit integer, halves to even
    Real,     // at most 15 significant digits
    Day,      // a timestamp as its day; NULL is 1899-12-30
};

// Only Form::Text reads `cut`, so the other forms leave it at 0; a Text column left at 0 would
// come out as an empty string.
struct Column {
    Form form;
    std::size_t cut = 0;
};

// The ERP result columns in the order of the target table's columns. This data set puts no
// 8-bit text outside the code page nor beyond its field, so those fields pass text unchanged.
constexpr Column kLineColumns[] = {
    {Form::Text, 20}, {Form::Text, 4},  {Form::Whole}, {Form::Rounded},   {Form::Rounded},
    {Form::Rounded},  {Form::Text, 40}, {Form::Real},  {Form::Text, 100}, {Form::Text, 100},
};
// Ends right after VALUES because Inserts appends the parenthesised rows directly. The names must
// keep the order of kLineColumns, since cells are matched by position alone.
constexpr std::string_view kLineInsertHead =
    "INSERT INTO pedidospendientes (ide, ids, idanyo, idped, idlinped, numlinea, idart, "
    "cantidad, desart, observaciones) VALUES ";

// What the program asks of a table before it writes the difference: whether it holds a row,
// and, when it does, the rows it holds.
constexpr std::string_view kLineAnyQuery = "select 1 from pedidospendientes limit 1";
constexpr std::string_view kLineStoredQuery =
    "select ide,ids,idanyo,idped,idlinped,numlinea,idart,cantidad,desart,observaciones from "
    "pedidospendientes";

// Matched by position to the twelve names of kHeaderInsertHead and to the columns of the ERP
// query; a change to one needs the same change in the others.
constexpr Column kHeaderColumns[] = {
    {Form::Text, 20}, {Form::Text, 4},   {Form::Whole},     {Form::Rounded},
    {Form::Day},      {Form::Day},       {Form::Text, 100}, {Form::Text, 100},
    {Form::Text, 10}, {Form::Text, 100}, {Form::Text, 100}, {Form::Text, 500},
};
constexpr std::string_view kHeaderInsertHead =
    "INSERT INTO pedidostmp (ide, idser, anyo, id, fechapedido, fechaentrega, nomcliente, "
    "direnvio, codpostenvio, poblacionenvio, provinciaenvio, observaciones) VALUES ";

constexpr std::string_view kHeaderAnyQuery = "select 1 from pedidostmp limit 1";
constexpr std::string_view kHeaderStoredQuery =
    "select ide,idser,anyo,id,fechapedido,fechaentrega,nomcliente,direnvio,codpostenvio,"
    "poblacionenvio,provinciaenvio,observaciones from pedidostmp";

constexpr std::size_t kRowsPerBlock = 256;
// In UTF-16 code units. It bounds the buffer of a wide text column to 256 * 8001 units, whatever
// size the driver describes.
constexpr SQLULEN kWidestText = 8000;

// Buffers reused from row to row.
struct Scratch {
    std::string utf8;
    std::vector<char> escaped;
};

// Column-wise buffers for a block of rows, bound once for the whole result.
class BlockReader {
  public:
    // The query must have been executed already, because the text columns are sized from its
    // description. The driver keeps the addresses of the buffers and of fetched_, so the object
    // must stay where it is while bound, and bound_ gets its full size before the first binding.
    // `columns` is only viewed and must outlive the reader.
    BlockReader(SQLHSTMT statement, std::span<const Column> columns)
        : statement_(statement), columns_(columns), bound_(columns.size()) {
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE,
                       reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                       reinterpret_cast<SQLPOINTER>(kRowsPerBlock), 0);
        // Every SQLFetch writes the number of rows it delivered here; the last block is usually
        // shorter than the array.
        SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Bound& b = bound_[i];
            // ODBC counts result columns from 1; column 0 is the bookmark.
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            b.indicators.resize(kRowsPerBlock);
            SQLRETURN rc = SQL_SUCCESS;
            switch (columns[i].form) {
                case Form::Text: {
                    SQLULEN size = 0;
                    SQLSMALLINT type = 0, digits = 0, nullable = 0, nameLength = 0;
                    SQLCHAR name[64];
                    Check(SQLDescribeCol(statement, number, name, sizeof name, &nameLength, &type,
                                         &size, &digits, &nullable));
                    // One unit more than the described size, for the terminator the driver writes:
                    // a column of 40 gets 41 units a row, and one described as 0 or as more than
                    // 8000 gets 8001.
                    b.units = (size == 0 || size > kWidestText ? kWidestText : size) + 1;
                    // One array for the whole block: the text of row r starts at r * units.
                    b.text.resize(kRowsPerBlock * b.units);
                    rc = SQLBindCol(statement, number, SQL_C_WCHAR, b.text.data(),
                                    static_cast<SQLLEN>(b.units * sizeof(SQLWCHAR)),
                                    b.indicators.data());
                    break;
                }
                case Form::Whole:
                    b.whole.resize(kRowsPerBlock);
                    rc = SQLBindCol(statement, number, SQL_C_SBIGINT, b.whole.data(),
                                    sizeof(SQLBIGINT), b.indicators.data());
                    break;
                case Form::Rounded:
                case Form::Real:
                    b.real.resize(kRowsPerBlock);
                    rc = SQLBindCol(statement, number, SQL_C_DOUBLE, b.real.data(), sizeof(double),
                                    b.indicators.data());
                    break;
                case Form::Day:
                    b.moment.resize(kRowsPerBlock);
                    rc = SQLBindCol(statement, number, SQL_C_TYPE_TIMESTAMP, b.moment.data(),
                                    sizeof(SQL_TIMESTAMP_STRUCT), b.indicators.data());
                    break;
            }
            Check(rc);
        }
    }
    ~BlockReader() {
        // Detaches the driver from the vectors before they are freed. The statement handle must
        // still be valid here, which Copy ensures by declaring the cursor before the reader.
        SQLFreeStmt(statement_, SQL_UNBIND);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Fetches the next block; false at the end of the result.
    bool Next() {
        const SQLRETURN rc = SQLFetch(statement_);
        // The end of the result is an expected outcome, so it is sorted out before Check looks for
        // errors.
        if (rc == SQL_NO_DATA)
            return false;
        Check(rc);
        return fetched_ > 0;
    }
    std::size_t Rows() const { return fetched_; }

    // Appends the literal of one cell of the current block.
    void AppendLiteral(std::string& out, Scratch& scratch, const MysqlLink& link, std::size_t row,
                       std::size_t column) const {
        const Bound& b = bound_[column];
        // No form writes an SQL NULL: a null text becomes '', a null number 0 and a null day
        // 1899-12-30.
        const bool null = b.indicators[row] == SQL_NULL_DATA;
        switch (columns_[column].form) {
            case Form::Text: {
                out += '\'';
                if (!null) {
                    // The indicator gives the text's full length in bytes even when the driver had
                    // to shorten it, so a value above the room without the terminator means lost
                    // text. SQL_NO_TOTAL means that length is unknown. The check comes before the
                    // cut, so a shortened fetch is never mistaken for an intended cut.
                    if (b.indicators[row] == SQL_NO_TOTAL ||
                        b.indicators[row] > static_cast<SQLLEN>((b.units - 1) * sizeof(SQLWCHAR)))
                        throw Error("floor: a text longer than its column");
                    const SQLWCHAR* text = b.text.data() + row * b.units;
                    std::size_t units =
                        static_cast<std::size_t>(b.indicators[row]) / sizeof(SQLWCHAR);
                    units = std::min(units, columns_[column].cut);
                    // The cut can split a surrogate pair. With a cut of 20 and a pair in units 19
                    // and 20, counted from 0, unit 19 is left alone; dropping it keeps 19 units
                    // instead of letting Utf8 write a replacement character.
                    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF)
                        --units;
                    Utf8(scratch.utf8, text, units);
                    link.AppendEscaped(out, scratch.escaped, scratch.utf8);
                }
                out += '\'';
                break;
            }
            case Form::Whole:
                Number(out, null ? 0 : static_cast<std::int32_t>(b.whole[row]));
                break;
            case Form::Rounded: {
                // Rounds by the current floating-point mode, by default to nearest with halves to
                // even: 2.5 gives 2 and 3.5 gives 4.
                const double rounded = null ? 0 : std::nearbyint(b.real[row]);
                // Written as a negated range so that NaN, for which both comparisons are false,
                // throws as well. It must precede the cast, which is undefined for a value outside
                // the range.
                if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
                      rounded <= std::numeric_limits<std::int32_t>::max()))
                    throw Error("floor: a number outside the Integer range");
                Number(out, static_cast<std::int32_t>(rounded));
                break;
            }
            case Form::Real: {
                char buffer[32];
                // Works like %.15g but without the locale, so the separator is a point whatever
                // the settings: 12.50 gives 12.5, and 0.1 + 0.2 gives 0.3. The longest result,
                // with sign, point and a three-digit exponent, fits in the 32 characters.
                const auto end =
                    std::to_chars(buffer, buffer + sizeof buffer, null ? 0.0 : b.real[row],
                                  std::chars_format::general, 15)
                        .ptr;
                out.append(buffer, end);
                break;
            }
            case Form::Day: {
                const SQL_TIMESTAMP_STRUCT t =
                    null ? SQL_TIMESTAMP_STRUCT{1899, 12, 30, 0, 0, 0, 0} : b.moment[row];
                // The frame of a quoted day, 12 characters long: the year goes to 1-4, the month
                // to 6-7 and the day to 9-10, between the quotes at 0 and 11. The time of day is
                // dropped.
                char buffer[16] = {'\'', 0, 0, 0, 0, '-', 0, 0, '-', 0, 0, '\''};
                Digits(buffer + 1, 4, t.year);
                Digits(buffer + 6, 2, t.month);
                Digits(buffer + 9, 2, t.day);
                out.append(buffer, 12);
                break;
            }
        }
    }

  private:
    // The buffers of one column. Only the vector that suits the column's form is filled, next to
    // the indicators, which hold each row's byte length or SQL_NULL_DATA.
    struct Bound {
        std::size_t units = 0;
        std::vector<SQLWCHAR> text;
        std::vector<SQLBIGINT> whole;
        std::vector<double> real;
        std::vector<SQL_TIMESTAMP_STRUCT> moment;
        std::vector<SQLLEN> indicators;
    };

    void Check(SQLRETURN rc) const { CheckOdbc(rc, SQL_HANDLE_STMT, statement_); }

    static void Number(std::string& out, std::int32_t value) {
        // The longest value, -2147483648, takes 11 characters.
        char buffer[16];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    }
    static void Digits(char* at, int count, int value) {
        // Fills from the right and so keeps leading zeros: 7 with a count of 2 gives 07.
        for (int i = count - 1; i >= 0; --i, value /= 10)
            at[i] = static_cast<char>('0' + value % 10);
    }
    static void Utf8(std::string& out, const SQLWCHAR* text, std::size_t units) {
        // Replaces what the buffer held but keeps its capacity for the next cell.
        out.clear();
        for (std::size_t i = 0; i < units; ++i) {
            char32_t c = text[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                // Joins a pair into one code point and steps over its second half: D83D DE00 gives
                // 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // A surrogate without its partner has no valid UTF-8 form, so the replacement
                // character stands in for it.
                c = 0xFFFD;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                // For example U+00F1 becomes C3 B1.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }

    SQLHSTMT statement_;
    std::span<const Column> columns_;
    std::vector<Bound> bound_;
    SQLULEN fetched_ = 0;
};

// The rows of one copy as statements: one INSERT a row, or multi-row INSERTs bounded as the
// program bounds them.
class Inserts {
  public:
    // A null `batch` means one INSERT a row. Otherwise batch->bytes must already be settled: at 0,
    // every Add would send its row at once. The head is only viewed and must outlive this object.
    Inserts(MysqlLink& production, std::string_view head, const FloorBatch* batch)
        : production_(production), head_(head), batch_(batch) {}

    void Add(const std::string& values) {
        if (batch_ == nullptr) {
            statement_.assign(head_);
            statement_ += values;
            Send(1);
            return;
        }
        // The 1 is the comma. With a bound of 1000, a statement of 950 and a row of 60 would make
        // 1011, so the 950 go first and the row starts a new statement. A row larger than the
        // bound by itself is still sent, alone.
        if (rows_ > 0 && statement_.size() + 1 + values.size() > batch_->bytes)
            Send(rows_);
        if (rows_ == 0) {
            statement_.assign(head_);
        } else {
            statement_ += ',';
        }
        statement_ += values;
        ++rows_;
        if (rows_ >= batch_->rows || statement_.size() >= batch_->bytes)
            Send(rows_);
    }
    // Must follow the last Add, since nothing else sends a batch that has not reached its bounds.
    // One by one, no row is ever waiting and this does nothing.
    void Finish() {
        if (rows_ > 0)
            Send(rows_);
    }

  private:
    void Send(std::size_t rows) {
        production_.Run(statement_);
        // A different count throws, which in a batched cycle happens before the COMMIT is reached.
        if (production_.AffectedRows() != rows)
            throw Error("floor: an INSERT did not add its rows");
        // Marks the statement as sent; the next Add starts again from the head in the same buffer.
        rows_ = 0;
    }

    MysqlLink& production_;
    std::string_view head_;
    const FloorBatch* batch_;
    std::string statement_;
    std::size_t rows_ = 0;
};

// Runs an ERP query and, when it returns rows, `begin` (when not empty), then the INSERTs of
// its rows into a table found empty. Batched, as the program: the target's query for its columns
// only and whether the table holds a row (it holds none); one by one, as before: `clear` and the
// target's query; unchanged: the target's query, whether it holds a row, and the stored rows,
// all of them, and no INSERT. Returns the rows copied, or read from the ERP when unchanged.
std::int64_t Copy(OdbcLink& erp, MysqlLink& production, std::string_view query,
                  std::span<const Column> columns, std::string_view begin, std::string_view clear,
                  std::string_view targetQuery, std::string_view anyQuery,
                  std::string_view storedQuery, std::string_view insertHead, FloorRows mode,
                  FloorBatch* batch) {
    OdbcStatement cursor(erp.Connection());
    cursor.ExecDirect(query);
    BlockReader reader(cursor.Get(), columns);
    // The first block is fetched before production is touched, so an empty ERP result starts no
    // transaction and clears no table.
    if (!reader.Next())
        return 0;
    // Only the copy of the lines passes a `begin`; the headers join the transaction it opened.
    if (!begin.empty()) {
        production.Run(begin);
        production.Run(merge::kWritesStart);
    }
    if (mode == FloorRows::OneByOne) {
        production.Run(clear);
        production.Count(targetQuery);
    } else {
        // With limit 0 the server describes the columns without sending a row.
        production.Count(std::string(targetQuery) + " limit 0");
        production.Count(anyQuery);
    }
    if (mode == FloorRows::Unchanged) {
        production.Count(storedQuery);
        std::int64_t rows = 0;
        // The first block is already loaded by the test above, so the loop uses a block before
        // asking for the next. The remaining blocks are still fetched, so the ERP read costs the
        // same as in a copy.
        do {
            rows += static_cast<std::int64_t>(reader.Rows());
        } while (reader.Next());
        return rows;
    }
    if (batch != nullptr && batch->bytes == 0) {
        // As the program: the server's packet size, once per connection, at the first row.
        const std::size_t packet = std::stoull(production.Scalar("select @@max_allowed_packet"));
        // A quarter of the packet size caps the statement: with a packet of 16 MiB no batch is
        // planned above 4 MiB, even if more was wanted.
        batch->bytes = std::min(batch->wantedBytes, packet / 4);
    }
    Inserts inserts(production, insertHead, batch);
    std::string values;
    Scratch scratch;
    std::int64_t rows = 0;
    do {
        for (std::size_t r = 0; r < reader.Rows(); ++r) {
            values.clear();
            values += '(';
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    values += ", ";
                reader.AppendLiteral(values, scratch, production, r, c);
            }
            values += ')';
            inserts.Add(values);
            ++rows;
        }
    } while (reader.Next());
    // Sends the last, partly filled batch; without it those rows would be counted but not stored.
    inserts.Finish();
    return rows;
}

// Asks a guard query; runs its statement when the guard holds. Returns the rows it added.
std::int64_t Guarded(MysqlLink& production, std::string_view guard, std::string_view statement) {
    if (production.Count(guard) == 0)
        return 0;
    production.Run(statement);
    // The count belongs to the connection's latest statement, so it is read before anything else
    // runs.
    return static_cast<std::int64_t>(production.AffectedRows());
}

}  // namespace

CycleCounts FloorCycle(OdbcLink& erp, MysqlLink& production, FloorRows rows) {
    CycleCounts counts;
    FloorBatch batch;
    // Unchanged gets the batch too, and with it the transaction, although it sends no INSERT.
    FloorBatch* batched = rows == FloorRows::OneByOne ? nullptr : &batch;
    const std::string_view begin = batched ? "START TRANSACTION" : "";
    // The time runs from before the first ERP query until after the COMMIT.
    const auto start = std::chrono::steady_clock::now();
    counts.lines = Copy(erp, production, kSnapshotTable.erpQuery, kLineColumns, begin,
                        merge::kSnapshotClear, kSnapshotTable.select, kLineAnyQuery,
                        kLineStoredQuery, kLineInsertHead, rows, batched);
    if (counts.lines > 0) {
        counts.articles = Guarded(production, merge::kNewArticleQuery, merge::kArticleInsert);
        // Runs whenever there are lines, without a guard query, and its rows are not counted.
        production.Run(merge::kArticleDescriptionUpdate);
        counts.headers = Copy(erp, production, kStagingTable.erpQuery, kHeaderColumns, "",
                              merge::kStagingClear, kStagingTable.select, kHeaderAnyQuery,
                              kHeaderStoredQuery, kHeaderInsertHead, rows, batched);
        counts.orders = Guarded(production, merge::kNewOrderQuery, merge::kOrderInsert);
        counts.orderLines = Guarded(production, merge::kSnapshotQuery, merge::kLineInsert);
        // Sits inside the test for lines because the transaction exists only when the first copy
        // found rows. It is reached even if the header copy returned none.
        if (batched)
            production.Run("COMMIT");
    }
    counts.duration = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    return counts;
}

}  // namespace zv::bench
