/*
 * Turns what the driver reports about result columns into the kinds that fields are declared with.
 * DescribeResult asks the statement about each column in turn, collects the facts and lets
 * ErpColumnKind decide. A caller then uses ErpAccepts to compare a declared field with the kind
 * found, so a change in one mapping can make the other refuse a column.
 */
#include "db/erp/erp_column_kind.h"

#include "db/erp/odbc_api.h"

#include <algorithm>
#include <initializer_list>

#include "db/erp/odbc_check.h"

namespace zv {

namespace {

// SQL Server types that its ODBC drivers report with codes of their own.
constexpr SQLSMALLINT kSsVariant = -150;
constexpr SQLSMALLINT kSsTime2 = -154;

// Picks the narrowest kind by scale and precision: numeric(9,0) is Integer, numeric(10,0) and
// numeric(19,4) are BCD, numeric(18,6) is FMTBcdField. An unknown precision goes to FMTBcdField
// even with scale 0, which is why the first test asks for a size above 0.
Kind DecimalKind(const OdbcColumnFacts& column) {
    // SQL Server's OLE DB provider reports decimal and numeric columns alike, so both follow
    // the rule for numeric ones. A precision of 0 means the driver does not know it.
    if (column.digits == 0 && column.size > 0 && column.size < 10)
        return Kind::Integer;
    if (column.digits > 4 || column.size > 19 || column.size == 0)
        return Kind::FMTBcdField;
    return Kind::BCD;
}

// An attribute the driver cannot tell counts as false, so the column falls back to the signed or
// plain integer kind instead of failing the query.
bool AttributeIsTrue(SQLHSTMT statement, SQLUSMALLINT number, SQLUSMALLINT attribute) {
    SQLLEN value = SQL_FALSE;
    const SQLRETURN rc = SQLColAttribute(statement, number, attribute, nullptr, 0, nullptr, &value);
    return SQL_SUCCEEDED(rc) && value == SQL_TRUE;
}

}  // namespace

std::optional<Kind> ErpColumnKind(const OdbcColumnFacts& column) {
    switch (column.type) {
        case SQL_CHAR:
            return Kind::FixedChar;
        case SQL_VARCHAR:
            // Microsoft's driver reports varchar(max) as varchar of size 0; it is long text.
            return column.size == 0 ? Kind::Memo : Kind::String;
        case SQL_WCHAR:
            return Kind::FixedWideChar;
        case SQL_WVARCHAR:
            return column.size == 0 ? Kind::WideMemo : Kind::WideString;
        case SQL_LONGVARCHAR:
            return Kind::Memo;
        case SQL_WLONGVARCHAR:
            return Kind::WideMemo;
        case SQL_TINYINT:
        case SQL_SMALLINT:
            // SQL Server's tinyint is unsigned, 0 to 255, and so becomes Word when the driver
            // reports the attribute.
            return column.isUnsigned ? Kind::Word : Kind::SmallInt;
        case SQL_INTEGER:
            return column.autoIncrement ? Kind::AutoInc : Kind::Integer;
        case SQL_BIGINT:
            return Kind::LargeInt;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return Kind::Float;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return DecimalKind(column);
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            return Kind::DateTime;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            return Kind::Date;
        case SQL_TYPE_TIME:
        case SQL_TIME:
        case kSsTime2:
            return Kind::Time;
        case SQL_BIT:
            return Kind::Boolean;
        case SQL_GUID:
            return Kind::Guid;
        case SQL_BINARY:
            return Kind::Bytes;
        case SQL_VARBINARY:
            return Kind::VarBytes;
        case SQL_LONGVARBINARY:
            return Kind::Blob;
        case kSsVariant:
            return Kind::Variant;
        default:
            // The column still appears in DescribeResult's list, but without a kind; readers have
            // to test `kind` before they use it.
            return std::nullopt;
    }
}

std::vector<ResultColumn> DescribeResult(SQLHSTMT statement) {
    SQLSMALLINT count = 0;
    CheckStatement(SQLNumResultCols(statement, &count), statement);
    std::vector<ResultColumn> columns;
    std::vector<SQLCHAR> name(256);
    // The count is raised to at least 0 before the cast, since a negative one would become a large
    // unsigned bound.
    for (SQLUSMALLINT number = 1;
         number <= static_cast<SQLUSMALLINT>(std::max<SQLSMALLINT>(count, 0)); ++number) {
        OdbcColumnFacts facts;
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT nullable = 0;
        auto describe = [&] {
            CheckStatement(SQLDescribeCol(statement, number, name.data(),
                                          static_cast<SQLSMALLINT>(name.size()), &nameLength,
                                          &facts.type, &facts.size, &facts.digits, &nullable),
                           statement);
        };
        describe();
        // The reported length leaves out the terminator, so 256 bytes hold a name of 255. A name
        // of 256 grows the buffer to 257 and is described again; the larger buffer then serves the
        // columns after it.
        if (static_cast<std::size_t>(nameLength) >= name.size()) {
            name.resize(static_cast<std::size_t>(nameLength) + 1);
            describe();
        }
        // Asked only for the types whose kind depends on the answer, which spares a driver call
        // for the others.
        if (facts.type == SQL_TINYINT || facts.type == SQL_SMALLINT) {
            facts.isUnsigned = AttributeIsTrue(statement, number, SQL_DESC_UNSIGNED);
        } else if (facts.type == SQL_INTEGER) {
            facts.autoIncrement = AttributeIsTrue(statement, number, SQL_DESC_AUTO_UNIQUE_VALUE);
        }
        const auto length = std::min(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLength, 0)),
                                     name.size() - 1);
        columns.push_back(
            {std::string(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length)), number,
             ErpColumnKind(facts), facts.size});
    }
    return columns;
}

// The lists are not symmetric and do not widen freely: an Integer field refuses LargeInt, and a
// String field refuses FixedWideChar. A Float field takes numeric(10,0), which arrives as BCD, but
// refuses numeric(9,0), which arrives as Integer.
bool ErpAccepts(Kind field, Kind column) {
    auto among = [column](std::initializer_list<Kind> kinds) {
        return std::ranges::find(kinds, column) != kinds.end();
    };
    switch (field) {
        case Kind::String:
            return among({Kind::String, Kind::FixedChar, Kind::WideString, Kind::Guid});
        case Kind::WideString:
            return among({Kind::String, Kind::WideString, Kind::FixedWideChar});
        case Kind::Integer:
            return among({Kind::Integer, Kind::SmallInt, Kind::Word, Kind::AutoInc});
        case Kind::Float:
            return among({Kind::Float, Kind::BCD, Kind::FMTBcdField});
        case Kind::DateTime:
            return among({Kind::DateTime, Kind::Date, Kind::Time});
        default:
            return field == column;
    }
}

}  // namespace zv
