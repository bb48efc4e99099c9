// The kind of each production column, from the server's description of a result, and the
// columns of a table as a select of it describes them.
#include "db/production/table_columns.h"

#include <gtest/gtest.h>

#include <string>

#include "db/production/mysql_session.h"
#include "db/production/production_column_kind.h"
#include "platform/error.h"
#include "tests/db/production_fixture.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

// The character set, not BINARY_FLAG, tells text from bytes: a utf8_bin VARCHAR carries the flag
// and is still WideString, while the same type and flag with kBinary is VarBytes.
constexpr unsigned kUtf8 = 33;
constexpr unsigned kBinary = 63;

// Needs no server: each case hands ProductionColumnKind the facts a server would send. Unsigned
// integers move to a kind that can hold their upper half: INT UNSIGNED reaches 4294967295, too
// much for 32 signed bits, so it is LargeInt. BIGINT UNSIGNED has no wider integer to go to and
// becomes Float.
TEST(ColumnKind, GivesTheKindOfItsType) {
    struct KindCase {
        const char* column;
        // The facts stand in the order type, flags, character set, decimals, length. For a DECIMAL
        // the length counts the sign, and the point if there is one: DECIMAL(10,2) has 12 and
        // DECIMAL(9,0) has 10. Without decimals the digits choose the kind: nine fit an Integer,
        // ten need a LargeInt, and thirty fall to Float.
        MysqlColumnFacts facts;
        Kind kind;
    };
    // Metadata as the server sends it for each column type (connection character set utf8).
    const KindCase cases[] = {
        {"VARCHAR", {MYSQL_TYPE_VAR_STRING, 0, kUtf8, 0, 300}, Kind::WideString},
        {"VARCHAR utf8_bin", {MYSQL_TYPE_VAR_STRING, BINARY_FLAG, kUtf8, 0, 300}, Kind::WideString},
        {"CHAR", {MYSQL_TYPE_STRING, 0, kUtf8, 0, 30}, Kind::WideString},
        {"CHAR utf8_bin", {MYSQL_TYPE_STRING, BINARY_FLAG, kUtf8, 0, 30}, Kind::WideString},
        {"VARBINARY", {MYSQL_TYPE_VAR_STRING, BINARY_FLAG, kBinary, 0, 10}, Kind::VarBytes},
        {"BINARY", {MYSQL_TYPE_STRING, BINARY_FLAG, kBinary, 0, 10}, Kind::Bytes},
        {"TEXT", {MYSQL_TYPE_BLOB, BLOB_FLAG, kUtf8, 0, 196605}, Kind::WideMemo},
        {"BLOB", {MYSQL_TYPE_BLOB, BLOB_FLAG | BINARY_FLAG, kBinary, 0, 65535}, Kind::Blob},
        {"INT", {MYSQL_TYPE_LONG, NUM_FLAG, kBinary, 0, 11}, Kind::Integer},
        {"INT UNSIGNED",
         {MYSQL_TYPE_LONG, NUM_FLAG | UNSIGNED_FLAG, kBinary, 0, 10},
         Kind::LargeInt},
        {"MEDIUMINT", {MYSQL_TYPE_INT24, NUM_FLAG, kBinary, 0, 9}, Kind::Integer},
        {"SMALLINT", {MYSQL_TYPE_SHORT, NUM_FLAG, kBinary, 0, 6}, Kind::SmallInt},
        {"SMALLINT UNSIGNED",
         {MYSQL_TYPE_SHORT, NUM_FLAG | UNSIGNED_FLAG, kBinary, 0, 5},
         Kind::Integer},
        {"TINYINT", {MYSQL_TYPE_TINY, NUM_FLAG, kBinary, 0, 4}, Kind::SmallInt},
        {"BIGINT", {MYSQL_TYPE_LONGLONG, NUM_FLAG, kBinary, 0, 20}, Kind::LargeInt},
        {"BIGINT UNSIGNED",
         {MYSQL_TYPE_LONGLONG, NUM_FLAG | UNSIGNED_FLAG, kBinary, 0, 20},
         Kind::Float},
        {"FLOAT", {MYSQL_TYPE_FLOAT, NUM_FLAG, kBinary, 31, 12}, Kind::Float},
        {"DOUBLE", {MYSQL_TYPE_DOUBLE, NUM_FLAG, kBinary, 31, 22}, Kind::Float},
        {"DECIMAL(10,2)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 2, 12}, Kind::Float},
        {"DECIMAL(9,0)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 0, 10}, Kind::Integer},
        {"DECIMAL(10,0)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 0, 11}, Kind::LargeInt},
        {"DECIMAL(30,0)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 0, 31}, Kind::Float},
        {"DATE", {MYSQL_TYPE_DATE, BINARY_FLAG, kBinary, 0, 10}, Kind::Date},
        {"DATETIME", {MYSQL_TYPE_DATETIME, BINARY_FLAG, kBinary, 0, 19}, Kind::DateTime},
        {"TIMESTAMP",
         {MYSQL_TYPE_TIMESTAMP, BINARY_FLAG | UNSIGNED_FLAG, kBinary, 0, 19},
         Kind::DateTime},
        {"TIME", {MYSQL_TYPE_TIME, BINARY_FLAG, kBinary, 0, 10}, Kind::Time},
        {"BIT(1)", {MYSQL_TYPE_BIT, UNSIGNED_FLAG, kBinary, 0, 1}, Kind::Boolean},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Comparing names makes a failure print readable kinds instead of bare enumerator values.
        EXPECT_EQ(KindName(ProductionColumnKind(c.facts)), KindName(c.kind));
    }
}

using DescribeTableTest = test::ProductionTest;

// Puts the mapping to the test with metadata from a real server, where the cases above write it by
// hand. Columns are matched by position, so one added to the table needs its entry at the same
// place in the expected list.
TEST_F(DescribeTableTest, GivesEveryColumnWithItsNameAndKindAsTheServerDescribesIt) {
    // C_Varchar_Bin is spelled in mixed case so that a description that changed the case of names
    // would fail.
    const std::string table = Table(
        "kinds",
        "c_int int, c_mediumint mediumint, c_smallint_u smallint unsigned, c_float float, "
        "c_double double, c_decimal decimal(10,2), c_bigint_u bigint unsigned, c_char char(5), "
        "c_varchar varchar(5), C_Varchar_Bin varchar(5) collate utf8mb3_bin, c_date date, "
        "c_text text, c_tinyint tinyint, c_smallint smallint, c_int_u int unsigned, "
        "c_bigint bigint, c_datetime datetime, c_timestamp timestamp null, "
        "c_varbinary varbinary(5)");
    // Gives the described select a row it could return. Were that row left unread on the
    // connection, the count at the end of the test could not run on the same session.
    Run("insert into " + table + " (c_int) values (1)");
    // Follows the order of the column definitions, which is the order "select *" returns them in.
    const struct {
        const char* column;
        Kind kind;
    } expected[] = {
        {"c_int", Kind::Integer},        {"c_mediumint", Kind::Integer},
        {"c_smallint_u", Kind::Integer}, {"c_float", Kind::Float},
        {"c_double", Kind::Float},       {"c_decimal", Kind::Float},
        {"c_bigint_u", Kind::Float},     {"c_char", Kind::WideString},
        {"c_varchar", Kind::WideString}, {"C_Varchar_Bin", Kind::WideString},
        {"c_date", Kind::Date},          {"c_text", Kind::WideMemo},
        {"c_tinyint", Kind::SmallInt},   {"c_smallint", Kind::SmallInt},
        {"c_int_u", Kind::LargeInt},     {"c_bigint", Kind::LargeInt},
        {"c_datetime", Kind::DateTime},  {"c_timestamp", Kind::DateTime},
        {"c_varbinary", Kind::VarBytes},
    };
    MysqlSession& session = connection->Session();
    const TableColumns described = DescribeTable(session, "select * from " + table);
    EXPECT_EQ(described.table, table);
    // Stops the test on a wrong count, since the loop below indexes the described columns by the
    // size of the expected list.
    ASSERT_EQ(described.columns.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].column);
        EXPECT_EQ(described.columns[i].name, expected[i].column);
        EXPECT_EQ(KindName(described.columns[i].kind), KindName(expected[i].kind));
    }
    // No row travels, and the session is free for the next statement.
    EXPECT_EQ(Scalar("select count(*) from " + table), "1");
}

// The table name comes back only when a single table can be named as the source of the whole
// result; otherwise it is the empty string, not an error. The cases go from plain columns to
// renamed, computed and joined ones, and end with a statement that has no result at all.
TEST_F(DescribeTableTest, NamesATableOnlyWhenEveryColumnIsOneOfItsOwn) {
    const std::string table = Table("plain", "k int, `order` varchar(5)");
    MysqlSession& session = connection->Session();
    // The columns are selected in another order than the table defines them, and one is a reserved
    // word; neither keeps the table from being named.
    EXPECT_EQ(DescribeTable(session, "select `order`, k from " + table).table, table);
    // Renamed columns are still the table's: the name to insert into is the column's own.
    const TableColumns renamed = DescribeTable(session, "select k as other from " + table);
    EXPECT_EQ(renamed.table, table);
    // The alias "other" is dropped in favour of k, because an insert into the table under the
    // alias would find no such column.
    EXPECT_EQ(renamed.columns.at(0).name, "k");
    // One computed column is enough to clear the name, even beside k, which does belong to the
    // table.
    EXPECT_EQ(DescribeTable(session, "select k, k + 1 as j from " + table).table, "");
    EXPECT_EQ(DescribeTable(session, "select 1 as a").table, "");

    // Both tables have a column k, so matching on column names alone would not tell them apart.
    // Each selected column is a real one, yet they come from two tables and no single name fits.
    const std::string other = Table("other", "k int");
    EXPECT_EQ(DescribeTable(
                  session, "select a.k, b.k from " + table + " a join " + other + " b on a.k = b.k")
                  .table,
              "");
    // A delete has no result set and so no columns to describe. That is reported as an Error,
    // unlike the selects above, which are described but leave the table name empty.
    EXPECT_EQ(test::ThrownText<Error>([&] { DescribeTable(session, "delete from " + table); }),
              "Can not open a Resultset");
}

}  // namespace
}  // namespace zv
