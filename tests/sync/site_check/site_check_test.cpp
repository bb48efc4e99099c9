// The site check against the servers: every line it tells, with the account the tests use, a
// restricted one whose rights come partly from a role, a schema a site changed, and servers
// that do not answer. It must write nothing.
#include "sync/site_check/site_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "db/erp/erp_connection.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "platform/code_page.h"
#include "tests/db/erp_fixture.h"
#include "tests/db/production_fixture.h"
#include "tests/e2e/sync_fixture.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/servers.h"

namespace zv::test {
namespace {

// Runs statements now and others when it goes: a change to the shared server undone.
class Undo {
  public:
    // Runs the `now` statements in the order given. `run_` is initialised before the body because
    // the body calls it.
    Undo(std::function<void(const std::string&)> run, const std::vector<std::string>& now,
         std::vector<std::string> later)
        : run_(std::move(run)), later_(std::move(later)) {
        for (const auto& sql : now)
            run_(sql);
    }
    // Runs the `later` statements in the order given, so a list must be written in the order the
    // server accepts. The try sits inside the loop: one failed statement does not keep the next
    // from running, and no std::exception leaves the destructor, where it would end the process.
    ~Undo() {
        for (const auto& sql : later_) {
            try {
                run_(sql);
            } catch (const std::exception& e) {
                // Records a failure without throwing, so the loop goes on to the next statement.
                ADD_FAILURE() << sql << ": " << e.what();
            }
        }
    }
    // A copy would run the closing statements a second time.
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

  private:
    std::function<void(const std::string&)> run_;
    std::vector<std::string> later_;
};

class SiteCheckTest : public SyncTest {
  protected:
    // The ERP link gets the working server's connection string here; a test that wants a dead ERP
    // server replaces it afterwards, before it calls Check.
    void SetUp() override {
        SyncTest::SetUp();
        SeedOrderBook();
        erpLink.ConnectionString(erp.ConnectionString());
    }

    // Every line, as "subject: outcome: text".
    std::vector<std::string> Check(ProductionConnection& production) {
        // Building the lock object must not need a working connection: the last test passes a link
        // that cannot sign in and expects lines about it, not an exception from here.
        InstanceLock lock(production, "zovudevoziz.manufab", "site check test",
                          std::chrono::seconds(30));
        SiteCheck check(erpLink, production, lock, ansi);
        // A test may call Check twice; without this the second call would add its lines to those
        // of the first, and a count of 17 subjects would become 34.
        lines.clear();
        passed = check.Run([&](const CheckLine& line) { lines.push_back(line); });
        std::vector<std::string> texts;
        for (const CheckLine& l : lines)
            texts.push_back(l.subject + ": " + Outcome(l.outcome) + ": " + l.text);
        // Tests on wording use the returned texts; `lines` and `passed` stay in the fixture for
        // those that need outcomes or counts.
        return texts;
    }

    static std::string Outcome(CheckLine::Outcome outcome) {
        switch (outcome) {
            case CheckLine::Outcome::Ok:
                return "ok";
            case CheckLine::Outcome::Warning:
                return "warning";
            case CheckLine::Outcome::Failed:
                return "failed";
            case CheckLine::Outcome::Skipped:
                return "skipped";
        }
        // Reached only by a value outside the enumerators above. The empty text makes a line such
        // as "subject: : text", which matches no expected one.
        return {};
    }

    // The line about `subject`.
    std::string Line(const std::vector<std::string>& texts, const std::string& subject) {
        // The ": " after the subject is part of the match, so "table pedidos" finds its own line
        // and not "table pedidostmp: ...", which starts with the same letters.
        for (const auto& t : texts) {
            if (t.starts_with(subject + ": "))
                return t;
        }
        // A missing line counts as a failure by itself; the empty text returned lets the caller's
        // comparison run on.
        ADD_FAILURE() << "no line about " << subject;
        return {};
    }

    // The function captures the fixture, so what holds it must go before the fixture does. An Undo
    // that is local to a test body does.
    std::function<void(const std::string&)> OnServer() {
        return [this](const std::string& sql) { Production(sql); };
    }

    CodePage ansi{"CP1252"};
    ErpConnection erpLink{"FreeTDS", test::kErpDeadlines};
    std::vector<CheckLine> lines;
    bool passed = false;
};

// The subjects in the order the check tells them. The first test compares the whole list, so a
// line moved, doubled or dropped fails it; the last test uses only the count.
const std::vector<std::string> kSubjects = {
    "production server",
    "production link",
    "ERP server",
    "sqlpedpendientes",
    "sqlcabpedidos",
    "table pedidospendientes",
    "table pedidostmp",
    "table articulos",
    "table pedidos",
    "table lineaspedidos",
    "table engines",
    "rights on pedidospendientes",
    "rights on pedidostmp",
    "rights on articulos",
    "rights on pedidos",
    "rights on lineaspedidos",
    "lock zovudevoziz.manufab",
};

TEST_F(SiteCheckTest, EveryCheckPassesOnTheShippedSchemaAndNothingIsWritten) {
    auto production = ServerConnection();
    // Encrypted where the server offers it, with no certificate checked, which is what the
    // "production link" line is expected to say further down.
    production->Tls({MysqlTlsMode::Preferred, ""});
    const auto texts = Check(*production);
    EXPECT_TRUE(passed);
    std::vector<std::string> subjects;
    for (const CheckLine& l : lines) {
        subjects.push_back(l.subject);
        EXPECT_EQ(l.outcome, CheckLine::Outcome::Ok) << l.subject << ": " << l.text;
    }
    EXPECT_EQ(subjects, kSubjects);
    EXPECT_EQ(Line(texts, "sqlpedpendientes"),
              "sqlpedpendientes: ok: 3 pending lines; every field found, of a kind it takes, and "
              "every value taken");
    EXPECT_TRUE(Line(texts, "sqlcabpedidos").starts_with("sqlcabpedidos: ok: 2 head"));
    EXPECT_EQ(Line(texts, "table pedidospendientes"),
              "table pedidospendientes: ok: 10 columns as the copy writes them; rows matched by "
              "the key (ide, ids, idanyo, idped, idlinped)");
    EXPECT_EQ(Line(texts, "rights on articulos"),
              "rights on articulos: ok: SELECT, INSERT and UPDATE");
    EXPECT_EQ(Line(texts, "lock zovudevoziz.manufab"),
              "lock zovudevoziz.manufab: ok: taken and let go again");
    // Only the start is compared, so TLSv1.2 and TLSv1.3 both pass.
    EXPECT_TRUE(Line(texts, "production link").starts_with("production link: ok: TLSv1"));
    EXPECT_NE(Line(texts, "production link").find("the server's certificate is not checked"),
              std::string::npos);

    for (const char* table :
         {"pedidospendientes", "pedidostmp", "articulos", "pedidos", "lineaspedidos"}) {
        EXPECT_TRUE(Table(table).empty()) << table;
    }
    // is_used_lock gives NULL when no session holds the lock; ifnull turns that into a text that
    // can be compared. It shows that the lock taken for the check was let go.
    EXPECT_EQ(Query("select ifnull(is_used_lock('zovudevoziz.manufab'), 'free')"),
              std::vector<std::string>{"free"});
}

// Rights from the account's own grants at every level and from its default role; what lacks
// is named with the statement that gives it.
TEST_F(SiteCheckTest, ARestrictedAccountIsToldWhatItLacksItsRolesCounted) {
    // The process id keeps the names of two runs against one server apart.
    const std::string user = "zvcheck" + std::to_string(::getpid());
    const std::string role = user + "_role";
    // Declared before the connection that signs in as this user, so that connection is destroyed
    // first and the user and role are dropped afterwards. The rights come at four levels: SELECT
    // on the whole schema and INSERT and DELETE on one table through the role, INSERT through a
    // schema name pattern in which % matches "fab", and UPDATE on a single column.
    const Undo account(OnServer(),
                       {"create user '" + user + "'@'%' identified by 'pw-" + user + "'",
                        "create role " + role, "grant select on manufab.* to " + role,
                        "grant insert, delete on manufab.pedidospendientes to " + role,
                        "grant " + role + " to '" + user + "'@'%'",
                        "set default role " + role + " for '" + user + "'@'%'",
                        "grant insert on `manu%`.* to '" + user + "'@'%'",
                        "grant update (descripcion) on manufab.articulos to '" + user + "'@'%'"},
                       {"drop user '" + user + "'@'%'", "drop role " + role});
    auto production = ServerConnection("pw-" + user);
    production->User(user);

    const auto texts = Check(*production);
    EXPECT_FALSE(passed);
    EXPECT_NE(Line(texts, "production server").find("signed in as " + user + "@%"),
              std::string::npos);
    EXPECT_EQ(Line(texts, "rights on pedidospendientes"),
              "rights on pedidospendientes: ok: SELECT, INSERT and DELETE");
    // SELECT comes from the role, INSERT from the `manu%` pattern, and UPDATE from the grant on
    // descripcion alone, which is enough here.
    EXPECT_EQ(Line(texts, "rights on articulos"),
              "rights on articulos: ok: SELECT, INSERT and UPDATE");
    // SELECT and INSERT reach this table by the same two ways, but the role's DELETE names
    // pedidospendientes only, so DELETE is what is left to report.
    EXPECT_EQ(Line(texts, "rights on pedidostmp"),
              "rights on pedidostmp: failed: '" + user +
                  "'@'%' lacks DELETE, which every cycle uses; on the server: GRANT DELETE ON "
                  "manufab.pedidostmp TO '" +
                  user + "'@'%'");
    EXPECT_EQ(Line(texts, "rights on pedidos"), "rights on pedidos: ok: SELECT and INSERT");
    int failed = 0;
    for (const CheckLine& l : lines)
        failed += l.outcome == CheckLine::Outcome::Failed ? 1 : 0;
    EXPECT_EQ(failed, 1);
}

// A column a site renamed, a table without transactions, and the lock held by another session:
// only the first fails.
TEST_F(SiteCheckTest, NamesASchemaChangeWarnsOfATableWithoutTransactionsAndLeavesAHeldLock) {
    // Declared before both connections, so they close first, and with them goes the held lock,
    // before the tables are altered back.
    const Undo schema(OnServer(),
                      {"alter table lineaspedidos rename column desart to descripcion",
                       "alter table articulos engine=MyISAM"},
                      {"alter table lineaspedidos rename column descripcion to desart",
                       "alter table articulos engine=InnoDB"});
    auto holder = ServerConnection();
    const std::string id = FirstColumn(*holder, "select connection_id()").at(0);
    // With a wait of 0 get_lock answers at once, and "1" means taken. The rest of the test means
    // nothing without it, hence ASSERT.
    ASSERT_EQ(FirstColumn(*holder, "select get_lock('zovudevoziz.manufab', 0)").at(0), "1");

    auto production = ServerConnection();
    const auto texts = Check(*production);
    EXPECT_FALSE(passed);
    EXPECT_EQ(Line(texts, "table lineaspedidos"),
              "table lineaspedidos: failed: column 9 of lineaspedidos is 'descripcion' and of "
              "pedidospendientes 'desart'; the line insert copies pedidospendientes into "
              "lineaspedidos column by column");
    // MyISAM has no transactions, so a failed cycle could not take back its writes there. This is
    // a warning and does not fail the check.
    EXPECT_TRUE(Line(texts, "table engines")
                    .starts_with("table engines: warning: articulos (MyISAM) cannot roll"));
    EXPECT_EQ(Line(texts, "lock zovudevoziz.manufab"),
              "lock zovudevoziz.manufab: ok: held by connection " + id +
                  ": another synchroniser is active, so a cycle of this one would stand by until "
                  "it stops");
    // The holder still has the lock after the check, which neither took it nor released it.
    EXPECT_EQ(FirstColumn(*production, "select is_used_lock('zovudevoziz.manufab')").at(0), id);
}

TEST_F(SiteCheckTest, ServersThatDoNotAnswerLeaveWhatNeedsThemUnchecked) {
    // Port 1 of the local machine stands for an ERP server that does not answer, while the
    // production server works.
    erpLink.ConnectionString(WithServer(erp.ConnectionString(), "127.0.0.1", 1));
    auto production = ServerConnection();
    auto texts = Check(*production);
    EXPECT_FALSE(passed);
    EXPECT_TRUE(Line(texts, "ERP server").starts_with("ERP server: failed: "));
    EXPECT_EQ(Line(texts, "sqlpedpendientes"),
              "sqlpedpendientes: skipped: not checked: no connection to the ERP server");
    EXPECT_EQ(Line(texts, "rights on pedidos"), "rights on pedidos: ok: SELECT and INSERT");

    erpLink.ConnectionString(erp.ConnectionString());
    auto refused = ServerConnection("wrong password");
    texts = Check(*refused);
    EXPECT_FALSE(passed);
    // A subject that could not be checked still gets its line, so the count is the same as in a
    // full run.
    EXPECT_EQ(lines.size(), kSubjects.size());
    EXPECT_TRUE(Line(texts, "production server")
                    .starts_with("production server: failed: SQL Error: Access denied for us"));
    // The server's refusal is passed on in the line, but the password tried must not appear in it.
    EXPECT_EQ(Line(texts, "production server").find("wrong password"), std::string::npos);
    EXPECT_TRUE(Line(texts, "sqlpedpendientes").starts_with("sqlpedpendientes: ok: "));
    for (const char* subject :
         {"production link", "table articulos", "rights on pedidos", "lock zovudevoziz.manufab"}) {
        EXPECT_EQ(Line(texts, subject),
                  std::string(subject) +
                      ": skipped: not checked: no connection to the production server");
    }
}

}  // namespace
}  // namespace zv::test
