/*
 * Two table-driven tests pin down how ERP result columns are typed. One feeds the column facts a
 * driver reports to ErpColumnKind and compares the kind it picks, or the lack of one, with a
 * table. The other asks ErpAccepts about pairs of a declared field's kind and a column's kind.
 * Each loop labels its row with SCOPED_TRACE and uses EXPECT, so one run reports every mismatch by
 * row.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "db/erp/erp_column_kind.h"

namespace zv {
namespace {

// An empty kind means that ErpColumnKind must return no kind for the column. The braces fill type,
// size, digits, isUnsigned and autoIncrement in that order, and a shorter row leaves the rest at
// their defaults.
struct KindCase {
    OdbcColumnFacts column;
    std::optional<Kind> kind;
};

// Comparing text lets a failure print kind names and gives "no kind" a readable form. The check
// relies on KindName giving different kinds different names.
std::string Describe(const std::optional<Kind>& kind) {
    return kind ? std::string(KindName(*kind)) : std::string("(left out)");
}

TEST(ErpColumnKindTest, DriverTypesMapOntoColumnKinds) {
    const KindCase cases[] = {
        {{SQL_CHAR, 10}, Kind::FixedChar},
        {{SQL_VARCHAR, 20}, Kind::String},
        {{SQL_WCHAR, 10}, Kind::FixedWideChar},
        {{SQL_WVARCHAR, 4000}, Kind::WideString},
        {{SQL_VARCHAR, 0}, Kind::Memo},       // SQL Server's varchar(max)
        {{SQL_WVARCHAR, 0}, Kind::WideMemo},  // SQL Server's nvarchar(max)
        {{SQL_LONGVARCHAR, 8190}, Kind::Memo},
        {{SQL_WLONGVARCHAR, 0}, Kind::WideMemo},
        {{SQL_SMALLINT, 5}, Kind::SmallInt},
        {{SQL_SMALLINT, 5, 0, true}, Kind::Word},
        {{SQL_TINYINT, 3, 0, true}, Kind::Word},  // SQL Server's tinyint is unsigned
        {{SQL_TINYINT, 3}, Kind::SmallInt},
        {{SQL_INTEGER, 10}, Kind::Integer},
        {{SQL_INTEGER, 10, 0, true}, Kind::Integer},
        {{SQL_INTEGER, 10, 0, false, true}, Kind::AutoInc},
        {{SQL_BIGINT, 19}, Kind::LargeInt},
        {{SQL_BIGINT, 19, 0, false, true}, Kind::LargeInt},
        {{SQL_REAL, 7}, Kind::Float},
        {{SQL_FLOAT, 17}, Kind::Float},
        {{SQL_DOUBLE, 15}, Kind::Float},
        // Numbers with a scale: whole numbers of fewer than 10 digits are integers, more than
        // 19 digits or more than 4 decimals need the wide decimal.
        {{SQL_NUMERIC, 9, 0}, Kind::Integer},
        {{SQL_DECIMAL, 9, 0}, Kind::Integer},
        {{SQL_NUMERIC, 1, 0}, Kind::Integer},
        {{SQL_NUMERIC, 10, 0}, Kind::BCD},
        {{SQL_NUMERIC, 9, 2}, Kind::BCD},
        {{SQL_DECIMAL, 19, 4}, Kind::BCD},  // money
        {{SQL_NUMERIC, 19, 0}, Kind::BCD},
        {{SQL_NUMERIC, 20, 0}, Kind::FMTBcdField},
        {{SQL_NUMERIC, 18, 5}, Kind::FMTBcdField},
        {{SQL_NUMERIC, 0, 0}, Kind::FMTBcdField},  // precision unknown
        {{SQL_NUMERIC, 28, 0}, Kind::FMTBcdField},
        {{SQL_TYPE_TIMESTAMP, 23, 3}, Kind::DateTime},
        {{SQL_TIMESTAMP, 23, 3}, Kind::DateTime},
        {{SQL_TYPE_DATE, 10}, Kind::Date},
        {{SQL_TYPE_TIME, 8}, Kind::Time},
        {{-154, 16, 7}, Kind::Time},  // SQL Server's time
        {{SQL_BIT, 1}, Kind::Boolean},
        {{SQL_GUID, 36}, Kind::Guid},
        {{SQL_BINARY, 16}, Kind::Bytes},
        {{SQL_VARBINARY, 100}, Kind::VarBytes},
        {{SQL_LONGVARBINARY, 0}, Kind::Blob},
        {{-150, 8000}, Kind::Variant},  // SQL Server's sql_variant
        {{-152, 0}, std::nullopt},      // SQL Server's xml
        {{-155, 34, 7}, std::nullopt},  // SQL Server's datetimeoffset
        {{SQL_INTERVAL_DAY_TO_SECOND, 20}, std::nullopt},
        {{SQL_UNKNOWN_TYPE, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.column.type << " size " << c.column.size << " digits "
                     << c.column.digits << " unsigned " << c.column.isUnsigned << " autoincrement "
                     << c.column.autoIncrement);
        EXPECT_EQ(Describe(ErpColumnKind(c.column)), Describe(c.kind));
    }
}

TEST(ErpColumnKindTest, DeclaredFieldsAcceptTheirColumnKinds) {
    struct AcceptCase {
        Kind field;
        std::initializer_list<Kind> accepted;
    };
    // Each row is the complete list: a kind left out must be refused, so a Float field has to
    // reject an Integer column.
    const AcceptCase cases[] = {
        {Kind::String, {Kind::String, Kind::FixedChar, Kind::WideString, Kind::Guid}},
        {Kind::WideString, {Kind::String, Kind::WideString, Kind::FixedWideChar}},
        {Kind::Integer, {Kind::Integer, Kind::SmallInt, Kind::Word, Kind::AutoInc}},
        {Kind::Float, {Kind::Float, Kind::BCD, Kind::FMTBcdField}},
        {Kind::DateTime, {Kind::DateTime, Kind::Date, Kind::Time}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KindName(c.field));
        // Walks the enum by number, so it relies on Kind running from 0 without gaps and ending at
        // Variant. A kind added after Variant would go untested here.
        for (int k = 0; k <= static_cast<int>(Kind::Variant); ++k) {
            const auto column = static_cast<Kind>(k);
            // For an Integer field, Word is found in the list and must be accepted; String is not
            // found and must be refused.
            const bool expected = std::ranges::find(c.accepted, column) != c.accepted.end();
            EXPECT_EQ(ErpAccepts(c.field, column), expected) << "on " << KindName(column);
        }
    }
}

}  // namespace
}  // namespace zv
