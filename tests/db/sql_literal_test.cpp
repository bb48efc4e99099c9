// How values stand in a statement: names, numbers, days, text as the connection carries it, and
// the client library's escaping.
#include "db/production/sql_literal.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "db/production/mysql_quoting.h"
#include "db/production/mysql_session.h"
#include "db/production/sql_error.h"
#include "platform/error.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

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
    EXPECT_EQ(FloatLiteral(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatLiteral(-1234.0), "-1234");
    EXPECT_EQ(FloatLiteral(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FloatLiteral(123456789012345678.0), "1.23456789012346e+17");
    EXPECT_EQ(FloatLiteral(1e-7), "1e-07");
    EXPECT_EQ(FloatLiteral(5e-324), "4.94065645841247e-324");
    // Fifteen digits would round these past the largest number a server stores.
    EXPECT_EQ(FloatLiteral(std::numeric_limits<double>::max()), "1.7976931348623157e+308");
    EXPECT_EQ(FloatLiteral(-std::numeric_limits<double>::max()), "-1.7976931348623157e+308");
    EXPECT_EQ(FloatLiteral(1.7976931348623e+308), "1.7976931348623e+308");
    EXPECT_THROW(FloatLiteral(std::numeric_limits<double>::quiet_NaN()), Error);
    EXPECT_THROW(FloatLiteral(std::numeric_limits<double>::infinity()), Error);
}

TEST(DateLiterals, NameTheDay) {
    const auto day = [](double ole, std::string out = {}) {
        AppendDay(out, ole);
        return out;
    };
    EXPECT_EQ(day(44368.0), "2021-06-21");
    EXPECT_EQ(day(0.0), "1899-12-30");
    // The day alone, as a DATE column reads back: the time of day goes.
    EXPECT_EQ(day(44368.0 + 15.5 / 24, "x"), "x2021-06-21");
    EXPECT_EQ(day(-1.5), "1899-12-29");
}

// The connection's utf8 holds three bytes a character at most.
TEST(AppendConnectionText, SendsWhatTheColumnWillHold) {
    const struct {
        std::u16string text;
        std::string sent;
    } cases[] = {
        {u"Łódź 'x'",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA 'x'"},
        {u"", ""},
        {u"a\U0001F600b", "a?b"},
        {u"\U0001F600\U00010348", "??"},
        {u"a\xD800", "a\xEF\xBF\xBD"},
        {u"\xDC00z", "\xEF\xBF\xBDz"},
        {std::u16string(u"n\0l", 3), std::string("n\0l", 3)},
    };
    for (const auto& c : cases) {
        std::string out = "(";
        AppendConnectionText(out, c.text);
        EXPECT_EQ(out, "(" + c.sent);
    }
}

// MySQL's library answers (unsigned long)-1 where MariaDB's escapes by the server's sql_mode.
TEST(EscapedLength, RefusesWhatTheClientLibraryCouldNotEscape) {
    EXPECT_EQ(EscapedLength(0, 1), 0u);
    EXPECT_EQ(EscapedLength(6, 7), 6u);
    EXPECT_EQ(test::ThrownText<SqlError>([] { EscapedLength(static_cast<unsigned long>(-1), 7); }),
              "SQL Error: The client library cannot escape text while the server's sql_mode holds "
              "NO_BACKSLASH_ESCAPES");
    EXPECT_THROW(EscapedLength(7, 7), SqlError);
}

}  // namespace
}  // namespace zv
