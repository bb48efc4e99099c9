#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/error.h"
#include "db/ole_date.h"
#include "db/production/cell_value.h"
#include "db/production/column_kind.h"
#include "db/production/insert_statement.h"
#include "db/production/sql_literal.h"

namespace zv {
namespace {

constexpr unsigned kUtf8 = 33;
constexpr unsigned kBinary = 63;

struct KindCase {
    const char* column;
    ColumnFacts facts;
    Kind kind;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.column;
}

class ColumnKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ColumnKindTest, GivesTheKindOfItsType) {
    EXPECT_EQ(KindName(ColumnKind(GetParam().facts)), KindName(GetParam().kind));
}

// Metadata as the server sends it for each column type (connection character set utf8).
INSTANTIATE_TEST_SUITE_P(
    ServerMetadata, ColumnKindTest,
    ::testing::Values(
        KindCase{"VARCHAR", {MYSQL_TYPE_VAR_STRING, 0, kUtf8, 0, 300}, Kind::WideString},
        KindCase{"VARCHAR utf8_bin",
                 {MYSQL_TYPE_VAR_STRING, BINARY_FLAG, kUtf8, 0, 300},
                 Kind::WideString},
        KindCase{"CHAR", {MYSQL_TYPE_STRING, 0, kUtf8, 0, 30}, Kind::WideString},
        KindCase{"CHAR utf8_bin", {MYSQL_TYPE_STRING, BINARY_FLAG, kUtf8, 0, 30}, Kind::WideString},
        KindCase{"VARBINARY", {MYSQL_TYPE_VAR_STRING, BINARY_FLAG, kBinary, 0, 10}, Kind::VarBytes},
        KindCase{"BINARY", {MYSQL_TYPE_STRING, BINARY_FLAG, kBinary, 0, 10}, Kind::Bytes},
        KindCase{"TEXT", {MYSQL_TYPE_BLOB, BLOB_FLAG, kUtf8, 0, 196605}, Kind::WideMemo},
        KindCase{"BLOB", {MYSQL_TYPE_BLOB, BLOB_FLAG | BINARY_FLAG, kBinary, 0, 65535}, Kind::Blob},
        KindCase{"INT", {MYSQL_TYPE_LONG, NUM_FLAG, kBinary, 0, 11}, Kind::Integer},
        KindCase{"INT UNSIGNED",
                 {MYSQL_TYPE_LONG, NUM_FLAG | UNSIGNED_FLAG, kBinary, 0, 10},
                 Kind::LargeInt},
        KindCase{"MEDIUMINT", {MYSQL_TYPE_INT24, NUM_FLAG, kBinary, 0, 9}, Kind::Integer},
        KindCase{"SMALLINT", {MYSQL_TYPE_SHORT, NUM_FLAG, kBinary, 0, 6}, Kind::SmallInt},
        KindCase{"SMALLINT UNSIGNED",
                 {MYSQL_TYPE_SHORT, NUM_FLAG | UNSIGNED_FLAG, kBinary, 0, 5},
                 Kind::Integer},
        KindCase{"TINYINT", {MYSQL_TYPE_TINY, NUM_FLAG, kBinary, 0, 4}, Kind::SmallInt},
        KindCase{"BIGINT", {MYSQL_TYPE_LONGLONG, NUM_FLAG, kBinary, 0, 20}, Kind::LargeInt},
        KindCase{"BIGINT UNSIGNED",
                 {MYSQL_TYPE_LONGLONG, NUM_FLAG | UNSIGNED_FLAG, kBinary, 0, 20},
                 Kind::Float},
        KindCase{"FLOAT", {MYSQL_TYPE_FLOAT, NUM_FLAG, kBinary, 31, 12}, Kind::Float},
        KindCase{"DOUBLE", {MYSQL_TYPE_DOUBLE, NUM_FLAG, kBinary, 31, 22}, Kind::Float},
        KindCase{"DECIMAL(10,2)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 2, 12}, Kind::Float},
        KindCase{"DECIMAL(9,0)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 0, 10}, Kind::Integer},
        KindCase{
            "DECIMAL(10,0)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 0, 11}, Kind::LargeInt},
        KindCase{"DECIMAL(30,0)", {MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 0, 31}, Kind::Float},
        KindCase{"DATE", {MYSQL_TYPE_DATE, BINARY_FLAG, kBinary, 0, 10}, Kind::Date},
        KindCase{"DATETIME", {MYSQL_TYPE_DATETIME, BINARY_FLAG, kBinary, 0, 19}, Kind::DateTime},
        KindCase{"TIMESTAMP",
                 {MYSQL_TYPE_TIMESTAMP, BINARY_FLAG | UNSIGNED_FLAG, kBinary, 0, 19},
                 Kind::DateTime},
        KindCase{"TIME", {MYSQL_TYPE_TIME, BINARY_FLAG, kBinary, 0, 10}, Kind::Time},
        KindCase{"BIT(1)", {MYSQL_TYPE_BIT, UNSIGNED_FLAG, kBinary, 0, 1}, Kind::Boolean}));

struct CellCase {
    const char* name;
    ColumnFacts facts;
    std::string cell;
    Value value;
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class CellValueTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellValueTest, ReadsTheServersText) {
    const CellCase& c = GetParam();
    const Value v = CellValue(c.facts, ColumnKind(c.facts), c.cell);
    ASSERT_EQ(v.index(), c.value.index());
    if (const auto* d = std::get_if<double>(&v)) {
        EXPECT_NEAR(*d, std::get<double>(c.value), 1e-9);
    } else {
        EXPECT_TRUE(v == c.value);
    }
}

const ColumnFacts kVarchar{MYSQL_TYPE_VAR_STRING, 0, kUtf8, 0, 300};
const ColumnFacts kInt{MYSQL_TYPE_LONG, NUM_FLAG, kBinary, 0, 11};
const ColumnFacts kDouble{MYSQL_TYPE_DOUBLE, NUM_FLAG, kBinary, 31, 22};
const ColumnFacts kDecimal{MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 2, 12};
const ColumnFacts kDate{MYSQL_TYPE_DATE, BINARY_FLAG, kBinary, 0, 10};
const ColumnFacts kDateTime{MYSQL_TYPE_DATETIME, BINARY_FLAG, kBinary, 0, 26};

INSTANTIATE_TEST_SUITE_P(
    TextProtocol, CellValueTest,
    ::testing::Values(
        CellCase{"utf8 text", kVarchar, "a\xC3\xB1\xC3\xA1", Value{std::u16string(u"añá")}},
        CellCase{"empty text", kVarchar, "", Value{std::u16string()}},
        CellCase{"int", kInt, "-2147483648", Value{std::int64_t{-2147483648LL}}},
        CellCase{"double", kDouble, "2.5", Value{2.5}},
        CellCase{"double exponent", kDouble, "1e-7", Value{1e-7}},
        CellCase{"decimal", kDecimal, "-1234.50", Value{-1234.5}},
        CellCase{"date", kDate, "2021-06-21", Value{44368.0}},
        CellCase{"zero date", kDate, "0000-00-00", Value{}},
        CellCase{"datetime", kDateTime, "2021-06-21 15:30:00", Value{44368.0 + 15.5 / 24}},
        CellCase{"datetime fraction", kDateTime, "1899-12-30 12:00:00.500000",
                 Value{0.5 + 0.5 / 86400}},
        CellCase{"time", {MYSQL_TYPE_TIME, BINARY_FLAG, kBinary, 0, 10}, "-36:00:00", Value{-1.5}},
        CellCase{"bit",
                 {MYSQL_TYPE_BIT, UNSIGNED_FLAG, kBinary, 0, 16},
                 std::string("\x01\x02", 2),
                 Value{std::int64_t{258}}},
        CellCase{"bytes",
                 {MYSQL_TYPE_STRING, BINARY_FLAG, kBinary, 0, 2},
                 std::string("\xFF\x00", 2),
                 Value{std::u16string(u"\u00FF\u0000", 2)}}));

TEST(QuoteIdentifier, QuotesOnlyWhatTheServerWouldMisread) {
    EXPECT_EQ(QuoteIdentifier("pedidospendientes"), "pedidospendientes");
    EXPECT_EQ(QuoteIdentifier("Fecha_2"), "Fecha_2");
    EXPECT_EQ(QuoteIdentifier("order"), "`order`");
    EXPECT_EQ(QuoteIdentifier("Desc"), "`Desc`");
    EXPECT_EQ(QuoteIdentifier("key"), "`key`");
    EXPECT_EQ(QuoteIdentifier("my col"), "`my col`");
    EXPECT_EQ(QuoteIdentifier("1e5"), "`1e5`");
    EXPECT_EQ(QuoteIdentifier("a`b"), "`a``b`");
    EXPECT_EQ(QuoteIdentifier("año"), "`año`");
}

TEST(FloatLiteral, KeepsFifteenDigitsAndAPoint) {
    EXPECT_EQ(FloatLiteral(2.5), "2.5");
    EXPECT_EQ(FloatLiteral(0.1), "0.1");
    EXPECT_EQ(FloatLiteral(-1234.0), "-1234");
    EXPECT_EQ(FloatLiteral(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FloatLiteral(123456789012345678.0), "1.23456789012346e+17");
    EXPECT_EQ(FloatLiteral(1e-7), "1e-07");
    EXPECT_THROW(FloatLiteral(std::numeric_limits<double>::quiet_NaN()), Error);
    EXPECT_THROW(FloatLiteral(std::numeric_limits<double>::infinity()), Error);
}

TEST(DateLiterals, NameTheDayAndTime) {
    EXPECT_EQ(DateLiteral(44368.0), "'2021-06-21'");
    EXPECT_EQ(DateLiteral(0.0), "'1899-12-30'");
    EXPECT_EQ(DateTimeLiteral(44368.0 + 15.5 / 24), "'2021-06-21 15:30:00.000'");
    // Below zero the fraction without its sign is the time of day.
    EXPECT_EQ(DateTimeLiteral(-1.25), "'1899-12-29 06:00:00.000'");
}

TEST(InsertStatement, WritesEveryColumnWithItsLiteral) {
    const InsertColumn columns[] = {{"ide", Kind::WideString},   {"anyo", Kind::Integer},
                                    {"cantidad", Kind::Float},   {"fechapedido", Kind::Date},
                                    {"order", Kind::WideString}, {"extra", Kind::Integer}};
    const Value row[] = {std::u16string(u"O'B"), std::int64_t{-7}, 2.5, 44368.0,
                         std::u16string(u"ñ"),   Value{}};
    const auto escape = [](std::string& out, std::string_view s) {
        out += '<';
        out += s;
        out += '>';
    };
    EXPECT_EQ(InsertStatement("t", columns, row, escape),
              "INSERT INTO t (ide, anyo, cantidad, fechapedido, `order`, extra) VALUES "
              "('<O'B>', -7, 2.5, '2021-06-21', '<\xC3\xB1>', DEFAULT)");

    // Row after row into one table: each statement stands alone in the reused buffer.
    const std::string head = InsertHead("t", columns);
    const Value shorter[] = {std::u16string(u"x"), std::int64_t{1}};
    std::string statement;
    InsertRow(statement, head, columns, row, escape);
    InsertRow(statement, head, columns, shorter, escape);
    EXPECT_EQ(statement, InsertStatement("t", columns, shorter, escape));
    EXPECT_EQ(statement,
              "INSERT INTO t (ide, anyo, cantidad, fechapedido, `order`, extra) VALUES "
              "('<x>', 1, DEFAULT, DEFAULT, DEFAULT, DEFAULT)");
}

// A row is kept when it reads back as the written value; rewriting it from that value must then
// send the literal the copy would send.
TEST(WrittenValue, IsWhatTheColumnGivesBackAndHasTheSameLiteral) {
    struct Case {
        Kind kind;
        Value value;
        Value written;
    };
    const Case cases[] = {
        {Kind::WideString, std::u16string(u"Łódź 'x'"), std::u16string(u"Łódź 'x'")},
        // Beyond the Basic Multilingual Plane: sent as "?"; a lone surrogate as U+FFFD.
        {Kind::WideString, std::u16string(u"a\U0001F600b"), std::u16string(u"a?b")},
        {Kind::WideString, std::u16string(u"a\xD800"), std::u16string(u"a\uFFFD")},
        {Kind::Integer, std::int64_t{-2147483648LL}, std::int64_t{-2147483648LL}},
        // Fifteen digits, as the literal carries them.
        {Kind::Float, 0.1 + 0.2, 0.3},
        {Kind::Float, 1.0 / 3.0, 0.333333333333333},
        {Kind::Float, 1e-300, 1e-300},
        {Kind::Float, 5e-324, 4.94065645841247e-324},
        {Kind::Date, 44368.0, 44368.0},
        {Kind::Date, -1.5, -1.0},
        {Kind::DateTime, 44368.5000000001, 44368.5},
        {Kind::WideString, Value{}, Value{}},
    };
    const auto escape = [](std::string& out, std::string_view s) { out += s; };
    for (const auto& c : cases) {
        const InsertColumn column[] = {{"c", c.kind}};
        const Value written = WrittenValue(column[0], c.value);
        EXPECT_EQ(written, c.written) << InsertStatement("t", column, {&c.value, 1}, escape);
        EXPECT_EQ(InsertStatement("t", column, {&written, 1}, escape),
                  InsertStatement("t", column, {&c.value, 1}, escape));
    }
}

}  // namespace
}  // namespace zv
