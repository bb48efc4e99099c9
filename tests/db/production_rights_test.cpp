// Privileges as the server lists them: lines of SHOW GRANTS read into grants, and whether
// grants at each level give what a cycle needs.
#include "db/production/production_rights.h"

#include "db/production/grant_text.h"
#include "db/production/lease.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

using Level = Grant::Level;

// Flattens grants into one string, so that a single comparison covers level, names and order, and
// a failure prints them all. Empty fields keep their dots: a global USAGE becomes "global USAGE
// ..; ".
std::string Describe(const std::vector<Grant>& grants) {
    std::string text;
    for (const Grant& g : grants) {
        const char* level = g.level == Level::Global   ? "global"
                            : g.level == Level::Schema ? "schema"
                            : g.level == Level::Table  ? "table"
                                                       : "column";
        text += std::string(level) + " " + g.privilege + " " + g.schema + "." + g.table + "." +
                g.column + "; ";
    }
    return text;
}

// A privilege list is split into one grant per privilege, and a column list into one grant per
// column, so SELECT on two columns plus UPDATE on one gives three grants. Privileges come back in
// upper case even when the line has them in lower case. A line without ON that names roles fills
// only the roles, and lines about procedures, proxies or default roles give neither grants nor
// roles.
TEST(GrantLine, ReadsPrivilegesAtEveryLevelAndRolesGranted) {
    const struct {
        const char* line;
        std::string grants;
        std::vector<std::string> roles;
    } cases[] = {
        {"GRANT USAGE ON *.* TO `zvrole`", "global USAGE ..; ", {}},
        {"GRANT ALL PRIVILEGES ON *.* TO `root`@`localhost` WITH GRANT OPTION",
         "global ALL PRIVILEGES ..; ",
         {}},
        {"GRANT SELECT ON `manufab`.* TO `zvrole`", "schema SELECT manufab..; ", {}},
        {"GRANT INSERT ON `manu%`.* TO `zvpriv`@`%`", "schema INSERT manu%..; ", {}},
        {"GRANT INSERT, DELETE ON `manufab`.`pedidospendientes` TO `zvrole`",
         "table INSERT manufab.pedidospendientes.; table DELETE manufab.pedidospendientes.; ",
         {}},
        {"GRANT SELECT (`ide`, `id`), UPDATE (`descripcion`) ON `manufab`.`articulos` TO "
         "`zvpriv`@`%`",
         "column SELECT manufab.articulos.ide; column SELECT manufab.articulos.id; column UPDATE "
         "manufab.articulos.descripcion; ",
         {}},
        // Older servers quote less; a backtick in a name is doubled.
        {"GRANT select, insert ON manufab.lineaspedidos TO 'sync'@'10.0.%' IDENTIFIED BY "
         "PASSWORD '*ABC'",
         "table SELECT manufab.lineaspedidos.; table INSERT manufab.lineaspedidos.; ",
         {}},
        {"GRANT SELECT ON `odd``name`.`t, with comma` TO `r`",
         "table SELECT odd`name.t, with comma.; ",
         {}},
        {"GRANT `zvrole`, `reader` TO `zvpriv`@`%`", "", {"zvrole", "reader"}},
        {"GRANT EXECUTE ON PROCEDURE `manufab`.`p` TO `r`", "", {}},
        {"GRANT PROXY ON ''@'%' TO 'root'@'localhost' WITH GRANT OPTION", "", {}},
        {"SET DEFAULT ROLE `zvrole` FOR `zvpriv`@`%`", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Both halves are compared for every line, so a role grant that also produced a privilege,
        // or the reverse, would fail.
        const GrantLine parsed = ParseGrantLine(c.line);
        EXPECT_EQ(Describe(parsed.grants), c.grants);
        EXPECT_EQ(parsed.roles, c.roles);
    }
}

TEST(Holds, APrivilegeCountsOnEverythingOnAMatchingDatabaseOnTheTableOrOnEveryColumn) {
    const std::vector<std::string> all = {"ide", "id", "descripcion", "observaciones"};
    // The schema names here are patterns, as the server keeps them: % stands for any run of
    // characters, and the doubled backslash is one backslash in the string, which makes the
    // underscore literal. The last two entries grant columns one by one, with ID in capitals to
    // show that column names compare without regard to case.
    const std::vector<Grant> grants = {
        {Level::Global, "PROCESS", "", "", ""},
        {Level::Schema, "SELECT", "manu\\_fab", "", ""},
        {Level::Schema, "INSERT", "manu%", "", ""},
        {Level::Table, "DELETE", "manufab", "pedidospendientes", ""},
        {Level::Table, "ALL PRIVILEGES", "manufab", "pedidos", ""},
        {Level::Column, "UPDATE", "manufab", "articulos", "descripcion"},
        {Level::Column, "SELECT", "manufab", "lineaspedidos", "ide"},
        {Level::Column, "SELECT", "manufab", "lineaspedidos", "ID"},
    };
    // The two SELECT cases on articulos show the quoted underscore at work: an unquoted one would
    // not match manufab either, since it stands for exactly one character, but the pattern does
    // accept manu_fab itself. For lineaspedidos, ide and id are both granted and hold together,
    // while adding idp, which no grant names, makes the whole request fail.
    const struct {
        const char* database;
        const char* table;
        const char* privilege;
        std::vector<std::string> columns;
        bool holds;
    } cases[] = {
        {"manufab", "articulos", "INSERT", all, true},  // manu% matches
        {"manufab2", "articulos", "INSERT", all, true},
        {"other", "articulos", "INSERT", all, false},
        {"manu_fab", "articulos", "SELECT", all, true},  // the underscore quoted: itself only
        {"manufab", "articulos", "SELECT", all, false},
        {"manufab", "pedidospendientes", "DELETE", {}, true},
        {"manufab", "pedidostmp", "DELETE", {}, false},
        {"manufab", "pedidos", "UPDATE", {}, true},  // ALL PRIVILEGES on the table
        {"manufab", "articulos", "UPDATE", {"descripcion"}, true},
        {"manufab", "articulos", "UPDATE", all, false},
        {"manufab", "articulos", "UPDATE", {}, false},  // columns count only when named
        {"manufab", "lineaspedidos", "SELECT", {"ide", "id"}, true},
        {"manufab", "lineaspedidos", "SELECT", {"ide", "id", "idp"}, false},
        {"manufab", "lineaspedidos", "PROCESS", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.privilege) + " on " + c.database + "." + c.table);
        // The grants stay the same for every case, so each answer depends on the database, table,
        // privilege and columns asked for.
        EXPECT_EQ(Holds(grants, c.database, c.table, c.privilege, c.columns), c.holds);
    }
}

// What --print-grants prints reads back, as the server lists it, as holding what was wanted;
// names that hold quotes stay inside theirs.
TEST(GrantStatement, ReadsBackAsHoldingWhatTheNeedsAsk) {
    // Static, because a constexpr need can refer only to an array with static storage.
    static constexpr std::string_view kKey[] = {"ide", "na`me"};
    constexpr Need kNeeds[] = {
        {"DELETE", "t`1"}, {"SELECT", "t`1", kKey}, {"INSERT", "t`1"}, {"SELECT", "other"}};
    // The need on the table "other" has to drop out here, or its SELECT would widen the statement
    // beyond the key columns.
    const std::vector<Wanted> wanted = WantedOn(kNeeds, "t`1");
    const std::string statement = GrantStatement(wanted, "manufab", "t`1", AccountName("u", "%"));
    // The privileges come out as SELECT, INSERT, DELETE although the needs list DELETE first.
    // Backticks inside names are doubled, so na`me becomes `na``me` and stays one identifier.
    EXPECT_EQ(statement,
              "GRANT SELECT (`ide`, `na``me`), INSERT, DELETE ON `manufab`.`t``1` TO 'u'@'%';");
    const std::vector<Grant> grants = ParseGrantLine(statement).grants;
    const std::vector<std::string> key = {"ide", "na`me"};
    EXPECT_TRUE(Holds(grants, "manufab", "t`1", "SELECT", key));
    EXPECT_TRUE(Holds(grants, "manufab", "t`1", "INSERT", {}));
    EXPECT_TRUE(Holds(grants, "manufab", "t`1", "DELETE", {}));
    // SELECT was granted on two columns, which does not amount to SELECT on the table; with no
    // columns named, the answer must be no.
    EXPECT_FALSE(Holds(grants, "manufab", "t`1", "SELECT", {}));
    EXPECT_FALSE(Holds(grants, "manufab", "other", "SELECT", {}));
    // Nothing wanted gives an empty string rather than a GRANT without privileges, which the
    // server would reject as a syntax error.
    EXPECT_EQ(GrantStatement({}, "manufab", "other", "'u'@'%'"), "");
}

// The lease's statement, which no cycle on a single server checks: what it grants is all the
// lease's statements ask.
TEST(GrantStatement, TheLeasesGivesEverythingTheLeaseAsks) {
    const std::string statement = GrantStatement(WantedOn(LeaseNeeds(), kLeaseTable), "manufab",
                                                 kLeaseTable, AccountName("zv", "%"));
    Account account;
    // The statement goes back through the parser, so this test fails if writer and reader disagree
    // as well as when a privilege is left out.
    account.grants = ParseGrantLine(statement).grants;
    const Rights rights = RightsOn(account, "manufab", kLeaseTable, LeaseNeeds(), {});
    // The list of lacking privileges is compared instead of its size, so a failure names what is
    // missing.
    EXPECT_EQ(rights.lacking, std::vector<std::string>{}) << statement;
    EXPECT_EQ(rights.held, (std::vector<std::string>{"SELECT", "INSERT", "UPDATE"}));
}

TEST(GrantAccount, SplitsAtTheLastAtAndNeedsAUser) {
    // Text without an @ gets the host %, while "zv@" has an explicit host that is empty; the two
    // must stay distinct. In "x@y@h" the last @ divides, which leaves x@y as the user.
    const struct {
        const char* text;
        const char* user;
        const char* host;
    } cases[] = {
        {"zv", "zv", "%"},
        {"zv@10.0.%", "zv", "10.0.%"},
        {"x@y@h", "x@y", "h"},
        {"zv@", "zv", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto account = ParseGrantAccount(c.text);
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(account);
        EXPECT_EQ(account->user, c.user);
        EXPECT_EQ(account->host, c.host);
    }
    // An empty user is refused both alone and in front of a host.
    EXPECT_FALSE(ParseGrantAccount(""));
    EXPECT_FALSE(ParseGrantAccount("@h"));
}

TEST(AccountName, NoNameEndsItsQuoteOrItsLine) {
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"zv", "%"}, "'zv'@'%'"},     {{"o'brien", "10.0.%"}, "'o''brien'@'10.0.%'"},
        {{"a\\", "h"}, "'a\\\\'@'h'"}, {{"a\nb", "h\r"}, "'a\\nb'@'h\\r'"},
        {{"x@y", "h"}, "'x@y'@'h'"},
    };
    for (const auto& [account, quoted] : cases) {
        SCOPED_TRACE(account.first);
        EXPECT_EQ(AccountName(account.first, account.second), quoted);
    }
}

}  // namespace
}  // namespace zv
