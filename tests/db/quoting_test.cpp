// Names and texts quoted for each dialect: hostile ones stay one name or one text, and the
// server reads back exactly what was quoted.
#include <gtest/gtest.h>

#include <string>

#include "db/erp/sql_server_quoting.h"
#include "db/production/mysql_quoting.h"
#include "tests/db/production_fixture.h"

namespace zv {
namespace {

using namespace std::string_literals;

// An input and the exact quoted form expected of it. Both are std::string so that a case can hold
// a NUL: "a\0b"s keeps its three bytes, where a plain literal would end at the NUL.
struct Quoting {
    std::string raw;
    std::string quoted;
};

// Runs one table of cases through one quoting function. The plain function pointer lets the MySQL
// and SQL Server functions share it, provided each takes a string_view and returns a std::string.
// A mismatch is reported with its raw input, and the remaining cases still run.
void ExpectQuoted(std::string (*quote)(std::string_view), std::initializer_list<Quoting> cases) {
    for (const Quoting& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(quote(c.raw), c.quoted);
    }
}

// Only the backtick changes inside a name, by doubling; quotes, backslashes and NUL pass as they
// are. Two backticks therefore become six: four for the doubled pair and one at each end.
TEST(MysqlQuoting, HostileNamesStayOneName) {
    ExpectQuoted(BacktickName, {
                                   {"plain", "`plain`"},
                                   {"", "``"},
                                   {"a`b", "`a``b`"},
                                   {"``", "``````"},
                                   {"x`; drop table t; -- ", "`x``; drop table t; -- `"},
                                   {"o'brien", "`o'brien`"},
                                   {"a\\`", "`a\\```"},
                                   {"[x]", "`[x]`"},
                                   {"a\0b"s, "`a\0b`"s},
                               });
    // Only what a bare name would misread is quoted, and then as BacktickName quotes it.
    ExpectQuoted(QuoteIdentifier, {
                                      {"pedidospendientes", "pedidospendientes"},
                                      {"select", "`select`"},
                                      {"a`b", "`a``b`"},
                                      {"a b", "`a b`"},
                                      {"a\\b", "`a\\b`"},
                                      {"", "``"},
                                  });
}

// A quote is doubled rather than given a backslash, so it stays inside the text even where the
// server takes backslashes literally. Backslashes are doubled too, while newline, carriage return
// and NUL become a backslash and a letter or digit. The two characters \' thus give two
// backslashes and two quotes between the outer quotes.
TEST(MysqlQuoting, HostileTextsStayOneTextOnOneLine) {
    ExpectQuoted(MysqlText, {
                                {"plain", "'plain'"},
                                {"", "''"},
                                {"o'brien", "'o''brien'"},
                                {"\\", "'\\\\'"},
                                {"\\'", "'\\\\'''"},
                                {"'; drop table t; -- ", "'''; drop table t; -- '"},
                                {"a\nb\rc", "'a\\nb\\rc'"},
                                {"a\0b"s, "'a\\0b'"},
                                {"`\"", "'`\"'"},
                            });
}

// Only the closing bracket can end a bracketed name, so it alone is doubled: [x] becomes [[x]]],
// its opening bracket untouched.
TEST(SqlServerQuoting, HostileNamesAndTextsStayWhole) {
    ExpectQuoted(BracketName, {
                                  {"cabpedcli", "[cabpedcli]"},
                                  {"", "[]"},
                                  {"a]b", "[a]]b]"},
                                  {"[x]", "[[x]]]"},
                                  {"x]; drop table t; --", "[x]]; drop table t; --]"},
                                  {"o'brien\\", "[o'brien\\]"},
                                  {"a\0b"s, "[a\0b]"s},
                              });
    // Unlike MysqlText, this leaves backslashes and NUL alone and doubles only the single quote,
    // since a backslash before a quote escapes nothing in SQL Server.
    ExpectQuoted(SqlServerText, {
                                    {"A", "'A'"},
                                    {"", "''"},
                                    {"o'brien", "'o''brien'"},
                                    {"\\'", "'\\'''"},
                                    {"'; drop table t; --", "'''; drop table t; --'"},
                                    {"]`\"", "']`\"'"},
                                    {"a\0b"s, "'a\0b'"s},
                                });
}

// The server's own reading: the text back byte for byte, the name as the column's.
class MysqlQuotingOnServer : public test::ProductionTest {};

// Holds every character that MysqlText rewrites, alone or combined, along with the empty text and
// the other quoting marks.
const std::string kHostile[] = {
    "o'brien", "\\", "\\'", "'; select 1; -- ", "a\nb\rc", "a\0b"s, "`x`", "\"q\"", "",
};

TEST_F(MysqlQuotingOnServer, ReadsBackEachTextAsQuoted) {
    for (const std::string& text : kHostile) {
        SCOPED_TRACE(text);
        // Comparing with a one-element vector checks the row count as well as the bytes, and
        // std::string equality looks past an embedded NUL.
        EXPECT_EQ(test::FirstColumn(*connection, "select " + MysqlText(text)),
                  std::vector<std::string>{text});
    }
    // Where a backslash escapes nothing, a doubled one still ends no quote.
    Run("set session sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
    // Equality can't be asked for here: a newline sent as \n comes back as a backslash and an n.
    // The marker is joined on outside the quoted text, so it ends the row only if that text closed
    // where it should.
    for (const std::string& text : kHostile) {
        SCOPED_TRACE(text);
        const auto rows =
            test::FirstColumn(*connection, "select concat(" + MysqlText(text) + ", '|end')");
        // Must stop the test on failure, because the next line reads rows[0].
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].ends_with("|end"));
    }
}

TEST_F(MysqlQuotingOnServer, NamesAColumnAsQuoted) {
    // A name may hold anything but NUL, and may not end in a blank.
    for (const std::string name : {"o'brien", "a`b", "``", "x\\", "select", "a b", "[x]"}) {
        SCOPED_TRACE(name);
        const std::string table = Table("quoted", BacktickName(name) + " int");
        EXPECT_EQ(test::FirstColumn(*connection,
                                    "select column_name from information_schema.columns where "
                                    "table_schema = 'manufab' and table_name = " +
                                        MysqlText(table)),
                  std::vector<std::string>{name});
        // The column was created under BacktickName's form, so this insert finds it only if
        // QuoteIdentifier's form, bare or quoted, names the same column.
        Run("insert into " + table + " (" + QuoteIdentifier(name) + ") values (1)");
    }
}

}  // namespace
}  // namespace zv
