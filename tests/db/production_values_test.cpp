/*
 * Checks the conversions between what the server sends or accepts and the program's own values,
 * without a server. On the way in, a column's metadata is turned into a kind, and kind and
 * metadata together decide how the text of a cell is read. On the way out, values become literals
 * by the kind of their column and are joined into INSERT statements, with the escaping of text
 * passed in as a function. The last test ties the two ways together: the value a column will give
 * back must produce the same statement as the value first written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/ole_date.h"
#include "db/production/cell_value.h"
#include "db/production/insert_statement.h"
#include "db/production/mysql_session.h"
#include "db/production/production_column_kind.h"
#include "db/production/sql_error.h"
#include "db/production/sql_literal.h"
#include "platform/error.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

// Character set numbers as column metadata carries them. The flag BINARY_FLAG is not enough to
// tell bytes from text, since a utf8_bin column has it too; the number 63 is what marks VARBINARY,
// BINARY and BLOB in the cases below.
constexpr unsigned kUtf8 = 33;
constexpr unsigned kBinary = 63;

// Unsigned columns move to a wider kind because their upper half would not fit: INT UNSIGNED
// reaches 4294967295 and becomes LargeInt, and BIGINT UNSIGNED exceeds a signed 64-bit integer and
// becomes Float. A DECIMAL without decimals goes by its digits, where the length includes the
// sign: length 10 is 9 digits and gives Integer, 11 is 10 digits and gives LargeInt, 31 is 30
// digits and gives Float.
TEST(ColumnKind, GivesTheKindOfItsType) {
    struct KindCase {
        const char* column;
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
        // The names are compared instead of the enumerators so that a failure prints readable
        // text.
        EXPECT_EQ(KindName(ProductionColumnKind(c.facts)), KindName(c.kind));
    }
}

const MysqlColumnFacts kVarchar{MYSQL_TYPE_VAR_STRING, 0, kUtf8, 0, 300};
const MysqlColumnFacts kInt{MYSQL_TYPE_LONG, NUM_FLAG, kBinary, 0, 11};
const MysqlColumnFacts kDouble{MYSQL_TYPE_DOUBLE, NUM_FLAG, kBinary, 31, 22};
// DECIMAL(10,2): ten digits, a sign and a point make the length 12.
const MysqlColumnFacts kDecimal{MYSQL_TYPE_NEWDECIMAL, NUM_FLAG, kBinary, 2, 12};
const MysqlColumnFacts kDate{MYSQL_TYPE_DATE, BINARY_FLAG, kBinary, 0, 10};
// The length 26 is the 19 characters of date and time plus a point and six digits of fraction.
const MysqlColumnFacts kDateTime{MYSQL_TYPE_DATETIME, BINARY_FLAG, kBinary, 0, 26};

TEST(CellValue, ReadsTheServersText) {
    struct CellCase {
        const char* name;
        MysqlColumnFacts facts;
        std::string cell;
        Value value;
    };
    // Dates are days counted from 1899-12-30, with the time as a fraction of a day: 15:30 adds
    // 15.5 / 24, and the negative time of 36 hours is -1.5. The date 0000-00-00 has no such number
    // and gives an empty value. BIT arrives as raw bytes, highest first, so 01 02 is 1 * 256 + 2 =
    // 258. Binary cells turn each byte into one character, zero bytes included, which is why those
    // strings are built with an explicit length.
    const CellCase cases[] = {
        {"utf8 text", kVarchar, "a\xC3\xB1\xC3\xA1", Value{std::u16string(u"añá")}},
        {"empty text", kVarchar, "", Value{std::u16string()}},
        {"int", kInt, "-2147483648", Value{std::int64_t{-2147483648LL}}},
        {"double", kDouble, "2.5", Value{2.5}},
        {"double exponent", kDouble, "1e-7", Value{1e-7}},
        {"decimal", kDecimal, "-1234.50", Value{-1234.5}},
        {"date", kDate, "2021-06-21", Value{44368.0}},
        {"zero date", kDate, "0000-00-00", Value{}},
        {"datetime", kDateTime, "2021-06-21 15:30:00", Value{44368.0 + 15.5 / 24}},
        {"datetime fraction", kDateTime, "1899-12-30 12:00:00.500000", Value{0.5 + 0.5 / 86400}},
        {"time", {MYSQL_TYPE_TIME, BINARY_FLAG, kBinary, 0, 10}, "-36:00:00", Value{-1.5}},
        {"bit",
         {MYSQL_TYPE_BIT, UNSIGNED_FLAG, kBinary, 0, 16},
         std::string("\x01\x02", 2),
         Value{std::int64_t{258}}},
        {"bytes",
         {MYSQL_TYPE_STRING, BINARY_FLAG, kBinary, 0, 2},
         std::string("\xFF\x00", 2),
         Value{std::u16string(u"\u00FF\u0000", 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value v = CellValue(c.facts, ProductionColumnKind(c.facts), c.cell);
        // The type held is checked first, and a mismatch ends the case, because std::get below
        // would throw on the wrong alternative.
        EXPECT_EQ(v.index(), c.value.index());
        if (v.index() != c.value.index())
            continue;
        if (const auto* d = std::get_if<double>(&v)) {
            // Doubles are compared with a tolerance, since the expected dates are sums of
            // fractions. For a date, 1e-9 of a day is less than a tenth of a millisecond.
            EXPECT_NEAR(*d, std::get<double>(c.value), 1e-9);
        } else {
            EXPECT_TRUE(v == c.value);
        }
    }
}

TEST(QuoteIdentifier, QuotesOnlyWhatTheServerWouldMisread) {
    EXPECT_EQ(QuoteIdentifier("pedidospendientes"), "pedidospendientes");
    EXPECT_EQ(QuoteIdentifier("Fecha_2"), "Fecha_2");
    // Reserved words are quoted in any mix of upper and lower case, as the next lines show with
    // Desc and key.
    EXPECT_EQ(QuoteIdentifier("order"), "`order`");
    EXPECT_EQ(QuoteIdentifier("Desc"), "`Desc`");
    EXPECT_EQ(QuoteIdentifier("key"), "`key`");
    EXPECT_EQ(QuoteIdentifier("my col"), "`my col`");
    // Without the quotes the server could read this as the number 100000.
    EXPECT_EQ(QuoteIdentifier("1e5"), "`1e5`");
    // A backtick inside the name is doubled, or it would end the identifier early.
    EXPECT_EQ(QuoteIdentifier("a`b"), "`a``b`");
    EXPECT_EQ(QuoteIdentifier("año"), "`año`");
}

TEST(FloatLiteral, KeepsFifteenDigitsAndAPoint) {
    EXPECT_EQ(FloatLiteral(2.5), "2.5");
    EXPECT_EQ(FloatLiteral(0.1), "0.1");
    // A whole number is written without a decimal point.
    EXPECT_EQ(FloatLiteral(-1234.0), "-1234");
    EXPECT_EQ(FloatLiteral(1.0 / 3), "0.333333333333333");
    // Eighteen digits do not fit in fifteen, so the tail is rounded away and the literal turns to
    // an exponent: a double this large does not survive the trip exactly.
    EXPECT_EQ(FloatLiteral(123456789012345678.0), "1.23456789012346e+17");
    EXPECT_EQ(FloatLiteral(1e-7), "1e-07");
    // SQL has no literal for NaN or infinity, so both throw instead of putting a word into the
    // statement that the server would take for a name.
    EXPECT_THROW(FloatLiteral(std::numeric_limits<double>::quiet_NaN()), Error);
    EXPECT_THROW(FloatLiteral(std::numeric_limits<double>::infinity()), Error);
}

TEST(DateLiterals, NameTheDayAndTime) {
    EXPECT_EQ(DateLiteral(44368.0), "'2021-06-21'");
    // Zero is a valid date, the first day of the count, and not an empty one.
    EXPECT_EQ(DateLiteral(0.0), "'1899-12-30'");
    EXPECT_EQ(DateTimeLiteral(44368.0 + 15.5 / 24), "'2021-06-21 15:30:00.000'");
    // Below zero the fraction without its sign is the time of day.
    EXPECT_EQ(DateTimeLiteral(-1.25), "'1899-12-29 06:00:00.000'");
}

TEST(InsertStatement, WritesEveryColumnWithItsLiteral) {
    const InsertColumn columns[] = {{"ide", Kind::WideString},   {"anyo", Kind::Integer},
                                    {"cantidad", Kind::Float},   {"fechapedido", Kind::Date},
                                    {"order", Kind::WideString}, {"extra", Kind::Integer}};
    // One value per column, in the columns' order. The empty value at the end must come out as
    // DEFAULT.
    const Value row[] = {std::u16string(u"O'B"), std::int64_t{-7}, 2.5, 44368.0,
                         std::u16string(u"ñ"),   Value{}};
    // Marks its input instead of escaping it, so the expected text shows that strings pass through
    // it as UTF-8 and that the quotes are added outside, while numbers and dates bypass it.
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
    // Two values for six columns: the four columns left over are filled with DEFAULT.
    const Value shorter[] = {std::u16string(u"x"), std::int64_t{1}};
    std::string statement;
    // Leaves a longer statement in the buffer, so the second call would show leftovers if it
    // appended or overwrote only part of it.
    InsertRow(statement, head, columns, row, escape);
    InsertRow(statement, head, columns, shorter, escape);
    EXPECT_EQ(statement, InsertStatement("t", columns, shorter, escape));
    EXPECT_EQ(statement,
              "INSERT INTO t (ide, anyo, cantidad, fechapedido, `order`, extra) VALUES "
              "('<x>', 1, DEFAULT, DEFAULT, DEFAULT, DEFAULT)");
}

// MySQL's library answers (unsigned long)-1 where MariaDB's escapes by the server's sql_mode.
TEST(EscapedLength, RefusesWhatTheClientLibraryCouldNotEscape) {
    // The first argument comes back as it is while it is below the second: 6 of 7 passes, 7 of 7
    // is refused.
    EXPECT_EQ(EscapedLength(0, 1), 0u);
    EXPECT_EQ(EscapedLength(6, 7), 6u);
    // -1 as an unsigned long is the largest value of that type, so a caller that took it for a
    // length would run far past its buffer.
    EXPECT_EQ(test::ThrownText<SqlError>([] { EscapedLength(static_cast<unsigned long>(-1), 7); }),
              "SQL Error: The client library cannot escape text while the server's sql_mode holds "
              "NO_BACKSLASH_ESCAPES");
    EXPECT_THROW(EscapedLength(7, 7), SqlError);
}

// A row is kept when it reads back as the written value; rewriting it from that value must then
// send the literal the copy would send.
TEST(WrittenValue, IsWhatTheColumnGivesBackAndHasTheSameLiteral) {
    struct Case {
        Kind kind;
        Value value;
        Value written;
    };
    // 0.1 + 0.2 is really 0.30000000000000004, and at fifteen digits it becomes 0.3. A Date drops
    // the time of day, so -1.5 gives -1. A DateTime keeps milliseconds, and the extra 0.0000000001
    // of a day is under ten microseconds, so it vanishes. An empty value stays empty.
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
    // Passes text through unchanged, because the statements are compared with each other and never
    // sent.
    const auto escape = [](std::string& out, std::string_view s) { out += s; };
    for (const auto& c : cases) {
        const InsertColumn column[] = {{"c", c.kind}};
        const Value written = WrittenValue(column[0], c.value);
        // Exact equality, also for doubles: a tolerance would hide a difference that makes a row
        // look changed when it is read back. On failure the statement is printed to show the
        // literal.
        EXPECT_EQ(written, c.written) << InsertStatement("t", column, {&c.value, 1}, escape);
        // Converting twice must change nothing more: the value read back has to yield the literal
        // that the original did.
        EXPECT_EQ(InsertStatement("t", column, {&written, 1}, escape),
                  InsertStatement("t", column, {&c.value, 1}, escape));
    }
}

}  // namespace
}  // namespace zv
