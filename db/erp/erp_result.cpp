#include "db/erp/erp_result.h"

#include <sqlext.h>

#include <algorithm>
#include <memory>

#include "db/erp/erp_column_kind.h"
#include "db/erp/odbc_check.h"
#include "db/ole_date.h"

namespace zv {

namespace {

// The C type a column of each kind is read as; binary and other kinds are not read.
enum class Fetch { Text, Whole, Real, Moment, None };

Fetch FetchOf(Kind kind) {
    switch (kind) {
        case Kind::String:
        case Kind::WideString:
        case Kind::FixedChar:
        case Kind::FixedWideChar:
        case Kind::Memo:
        case Kind::WideMemo:
        case Kind::Guid:
            return Fetch::Text;
        case Kind::Integer:
        case Kind::SmallInt:
        case Kind::Word:
        case Kind::AutoInc:
        case Kind::LargeInt:
        case Kind::Boolean:
            return Fetch::Whole;
        case Kind::Float:
        case Kind::BCD:
        case Kind::FMTBcdField:
            return Fetch::Real;
        case Kind::DateTime:
        case Kind::Date:
        case Kind::Time:
            return Fetch::Moment;
        default:
            return Fetch::None;
    }
}

// Code units bound for one text value, its terminator included. Columns described wider
// (long types, unknown sizes) get this much and longer values take the slower road.
constexpr SQLULEN kWidestBoundText = 8000;
constexpr std::size_t kMostRowsPerBlock = 256;
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

std::size_t TextUnits(SQLULEN size) {
    return static_cast<std::size_t>(size == 0 || size > kWidestBoundText ? kWidestBoundText
                                                                         : size) +
           1;
}

Value MomentValue(const SQL_TIMESTAMP_STRUCT& t, Kind kind) {
    CivilDateTime civil;  // 1899-12-30 00:00, the day a time of day stands on
    if (kind != Kind::Time) {
        civil.year = t.year;
        civil.month = t.month;
        civil.day = t.day;
    }
    if (kind != Kind::Date) {
        civil.hour = t.hour;
        civil.minute = t.minute;
        civil.second = t.second;
        civil.nanosecond = t.fraction;
    }
    return OleFromCivil(civil);
}

bool AttributeIsTrue(SQLHSTMT statement, SQLUSMALLINT number, SQLUSMALLINT attribute) {
    SQLLEN value = SQL_FALSE;
    const SQLRETURN rc = SQLColAttribute(statement, number, attribute, nullptr, 0, nullptr, &value);
    return SQL_SUCCEEDED(rc) && value == SQL_TRUE;
}

void CheckStatement(SQLRETURN rc, SQLHSTMT statement) {
    CheckOdbc(rc, SQL_HANDLE_STMT, statement);
}

// The buffers of one column bound for a block of rows.
struct Binding {
    const FetchColumn* column = nullptr;
    Fetch fetch = Fetch::None;
    std::size_t units = 0;  // text: code units a value, terminator included
    // Not zeroed: a wide text column takes megabytes a block, of which the driver writes only
    // what its values fill, so most pages are never touched.
    std::unique_ptr<SQLWCHAR[]> text;
    std::vector<SQLBIGINT> whole;
    std::vector<double> real;
    std::vector<SQL_TIMESTAMP_STRUCT> moment;
    std::vector<SQLLEN> indicators;
};

// Leaves no pointer to the block's buffers behind in the statement.
class BlockBindings {
  public:
    explicit BlockBindings(SQLHSTMT statement) : statement_(statement) {}
    ~BlockBindings() {
        SQLFreeStmt(statement_, SQL_UNBIND);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
    BlockBindings(const BlockBindings&) = delete;
    BlockBindings& operator=(const BlockBindings&) = delete;

  private:
    SQLHSTMT statement_;
};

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

    std::vector<Binding> bindings;
    bindings.reserve(columns.size());
    std::size_t rowBytes = 0;
    for (const auto& column : columns) {
        Binding binding;
        binding.column = &column;
        binding.fetch = FetchOf(column.kind);
        switch (binding.fetch) {
            case Fetch::Text:
                binding.units = TextUnits(column.size);
                rowBytes += binding.units * sizeof(SQLWCHAR);
                break;
            case Fetch::Moment:
                rowBytes += sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            default:
                rowBytes += sizeof(double);
        }
        rowBytes += sizeof(SQLLEN);
        bindings.push_back(std::move(binding));
    }
    const std::size_t rows = std::clamp(kBlockBytes / std::max<std::size_t>(rowBytes, 1),
                                        std::size_t{1}, kMostRowsPerBlock);

    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(rows);
    BlockBindings guard(statement);
    CheckStatement(SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE,
                                  reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
                   statement);
    CheckStatement(
        SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0),
        statement);
    CheckStatement(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), statement);
    CheckStatement(SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0), statement);
    for (auto& b : bindings) {
        b.indicators.resize(rows);
        const SQLUSMALLINT number = b.column->number;
        SQLRETURN rc = SQL_SUCCESS;
        switch (b.fetch) {
            case Fetch::Text:
                b.text = std::make_unique_for_overwrite<SQLWCHAR[]>(rows * b.units);
                rc = SQLBindCol(statement, number, SQL_C_WCHAR, b.text.get(),
                                static_cast<SQLLEN>(b.units * sizeof(SQLWCHAR)),
                                b.indicators.data());
                break;
            case Fetch::Whole:
                b.whole.resize(rows);
                rc = SQLBindCol(statement, number, SQL_C_SBIGINT, b.whole.data(), sizeof(SQLBIGINT),
                                b.indicators.data());
                break;
            case Fetch::Real:
                b.real.resize(rows);
                rc = SQLBindCol(statement, number, SQL_C_DOUBLE, b.real.data(), sizeof(double),
                                b.indicators.data());
                break;
            case Fetch::Moment:
                b.moment.resize(rows);
                rc = SQLBindCol(statement, number, SQL_C_TYPE_TIMESTAMP, b.moment.data(),
                                sizeof(SQL_TIMESTAMP_STRUCT), b.indicators.data());
                break;
            case Fetch::None:
                break;
        }
        CheckStatement(rc, statement);
    }

    for (;;) {
        const SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA)
            break;
        CheckStatement(rc, statement);
        for (std::size_t r = 0; r < fetched; ++r) {
            if (status[r] == SQL_ROW_NOROW)
                continue;
            if (status[r] == SQL_ROW_ERROR)
                ThrowOdbcError(SQL_HANDLE_STMT, statement, "The ODBC driver could not read a row");
            for (const auto& b : bindings) {
                const SQLLEN indicator = b.indicators[r];
                if (b.fetch == Fetch::None || indicator == SQL_NULL_DATA) {
                    values_.emplace_back();
                    continue;
                }
                switch (b.fetch) {
                    case Fetch::Text: {
                        const auto capacity = static_cast<SQLLEN>((b.units - 1) * sizeof(SQLWCHAR));
                        if (indicator == SQL_NO_TOTAL || indicator > capacity) {
                            Clear();
                            return false;
                        }
                        const SQLWCHAR* start = b.text.get() + r * b.units;
                        values_.emplace_back(std::u16string(
                            start, start + static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR)));
                        break;
                    }
                    case Fetch::Whole:
                        values_.emplace_back(static_cast<std::int64_t>(b.whole[r]));
                        break;
                    case Fetch::Real:
                        values_.emplace_back(b.real[r]);
                        break;
                    case Fetch::Moment:
                        values_.emplace_back(MomentValue(b.moment[r], b.column->kind));
                        break;
                    case Fetch::None:
                        break;
                }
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
        for (const auto& column : columns) {
            const SQLUSMALLINT number = column.number;
            SQLLEN indicator = 0;
            switch (FetchOf(column.kind)) {
                case Fetch::Text:
                    values_.push_back(TextByPieces(statement, number));
                    break;
                case Fetch::Whole: {
                    SQLBIGINT v = 0;
                    CheckStatement(
                        SQLGetData(statement, number, SQL_C_SBIGINT, &v, sizeof v, &indicator),
                        statement);
                    values_.push_back(
                        indicator == SQL_NULL_DATA ? Value{} : Value{static_cast<std::int64_t>(v)});
                    break;
                }
                case Fetch::Real: {
                    double v = 0;
                    CheckStatement(
                        SQLGetData(statement, number, SQL_C_DOUBLE, &v, sizeof v, &indicator),
                        statement);
                    values_.push_back(indicator == SQL_NULL_DATA ? Value{} : Value{v});
                    break;
                }
                case Fetch::Moment: {
                    SQL_TIMESTAMP_STRUCT v{};
                    CheckStatement(SQLGetData(statement, number, SQL_C_TYPE_TIMESTAMP, &v, sizeof v,
                                              &indicator),
                                   statement);
                    values_.push_back(indicator == SQL_NULL_DATA ? Value{}
                                                                 : MomentValue(v, column.kind));
                    break;
                }
                case Fetch::None:
                    values_.emplace_back();
                    break;
            }
        }
        ++rows_;
    }
}

}  // namespace zv
