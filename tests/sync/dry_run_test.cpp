// A dry run: the whole cycle inside its transaction, always rolled back. Judged by what it
// reports against what the real cycle after it does, and by the tables read from another
// connection, which must not have changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/erp/erp_connection.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "sync/cycle.h"
#include "sync/cycle_keys.h"
#include "sync/dry_run_text.h"
#include "tests/db/production_fixture.h"
#include "tests/e2e/sync_fixture.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/thrown.h"

namespace zv::test {
namespace {

using Tables = std::map<std::string, std::vector<std::string>>;

class DryRunTest : public SyncTest {
  protected:
    void SetUp() override {
        SyncTest::SetUp();
        SeedOrderBook();
        erpLink.ConnectionString(erp.ConnectionString());
    }

    // The five tables a cycle writes, as another connection reads them.
    Tables All() {
        Tables tables;
        for (const char* t :
             {"pedidospendientes", "pedidostmp", "articulos", "pedidos", "lineaspedidos"}) {
            tables[t] = Table(t);
        }
        return tables;
    }

    // The day's changes after a first cycle: a quantity, a renamed article, an order served in
    // full, a new order for an article production does not know.
    void Changes() {
        erp.Run("UPDATE ComPedCli SET cantidad = 700 WHERE codped = 1001 AND linped = 1");
        erp.Run("UPDATE articulos SET desart = 'Tuerca M8 inox' WHERE codart = 'TUE-M8'");
        erp.Run("UPDATE ComPedCli SET servidos = cantidad WHERE codped = 1002");
        erp.Run(
            "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 1003, '2026-12-03', '2026-12-22', "
            "'Hierros Ebro', 'Ronda 3', '50001', 'Zaragoza', '50', '')");
        erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1003, 1, 10, 'ARA-08', 40, 0, 0)");
        erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1003, 1, '')");
    }

    CodePage ansi{"CP1252"};
    ErpConnection erpLink{"FreeTDS", test::kErpDeadlines};
    std::unique_ptr<ProductionConnection> production = ServerConnection();
    InstanceLock lock{*production, "zovudevoziz.manufab", "dry run test", std::chrono::seconds(30)};
    Cycle cycle{erpLink, *production, lock, ansi};
};

// Keys as the dry run writes them: text as the copy writes it (the ERP's char(10) company and
// char(2) series keep their blanks), numbers bare.
const std::string kOrder = "'E1        ', 'A ', 2026, ";

TEST_F(DryRunTest, ReportsWhatTheNextCycleDoesAndLeavesEveryTableAsItWas) {
    cycle.Run();
    Changes();
    const Tables before = All();

    CycleKeys keys;
    const CycleReport dry = cycle.DryRun({}, &keys);
    EXPECT_EQ(All(), before);
    EXPECT_EQ(FirstColumn(*production, "select @@in_transaction").at(0), "0");

    // Deleted by key in no particular order, inserted in the ERP's order, which has none.
    for (auto* list : {&keys.snapshot.deleted, &keys.snapshot.inserted})
        std::sort(list->begin(), list->end());
    EXPECT_EQ(keys.snapshot.deleted,
              (std::vector<std::string>{"(" + kOrder + "1001, 1)", "(" + kOrder + "1001, 2)",
                                        "(" + kOrder + "1002, 1)"}));
    EXPECT_EQ(keys.snapshot.inserted,
              (std::vector<std::string>{"(" + kOrder + "1001, 1)", "(" + kOrder + "1001, 2)",
                                        "(" + kOrder + "1003, 1)"}));
    EXPECT_EQ(keys.staging.deleted, std::vector<std::string>{"(" + kOrder + "1002)"});
    EXPECT_EQ(keys.staging.inserted, std::vector<std::string>{"(" + kOrder + "1003)"});
    EXPECT_EQ(keys.articles, std::vector<std::string>{"('E1        ', 'ARA-08')"});
    EXPECT_EQ(keys.descriptions, std::vector<std::string>{"('E1        ', 'TUE-M8')"});
    EXPECT_EQ(keys.orders, std::vector<std::string>{"(" + kOrder + "1003)"});
    EXPECT_EQ(keys.orderLines, std::vector<std::string>{"(" + kOrder + "1003, 1)"});

    // The real cycle after it does exactly what the dry run told.
    const CycleReport real = cycle.Run().report;
    EXPECT_NE(All(), before);
    const auto counts = [](const CycleReport& r) {
        return std::vector<long long>{r.lines,
                                      r.headers,
                                      r.snapshot.kept,
                                      r.snapshot.deleted,
                                      r.snapshot.inserted,
                                      r.staging.kept,
                                      r.staging.deleted,
                                      r.staging.inserted,
                                      r.articles,
                                      r.descriptions,
                                      r.orders,
                                      r.orderLines};
    };
    EXPECT_EQ(counts(dry), counts(real));
    EXPECT_EQ(counts(dry), (std::vector<long long>{3, 2, 0, 3, 3, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(dry.node, real.node);
}

TEST_F(DryRunTest, FromEmptyTablesLeavesThemEmptyAndCountsWithoutKeysWhenNoneAreAsked) {
    const CycleReport dry = cycle.DryRun();
    EXPECT_EQ(dry.snapshot.inserted, 3);
    EXPECT_EQ(dry.staging.inserted, 2);
    EXPECT_EQ(dry.articles + dry.orders + dry.orderLines, 2 + 2 + 3);
    for (const auto& [table, rows] : All())
        EXPECT_TRUE(rows.empty()) << table;
    EXPECT_EQ(Query("select ifnull(is_used_lock('zovudevoziz.manufab'), 'free')"),
              std::vector<std::string>{"free"});
    // And a cycle after it starts from the same empty tables.
    EXPECT_EQ(cycle.Run().report.snapshot.inserted, 3);
}

TEST_F(DryRunTest, TakesNoLockAndRunsWhileAnotherSynchroniserHoldsIt) {
    auto other = ServerConnection();
    ASSERT_EQ(FirstColumn(*other, "select get_lock('zovudevoziz.manufab', 0)").at(0), "1");
    const CycleReport dry = cycle.DryRun();
    EXPECT_EQ(dry.snapshot.inserted, 3);
    EXPECT_TRUE(Table("pedidospendientes").empty());
    // The other session still holds it, and a real cycle stands by.
    EXPECT_EQ(cycle.Run().lease.holder, LeaseState::Holder::Other);
}

// Changes a table's engine for one test, and back.
class Engine {
  public:
    Engine(std::function<void(const std::string&)> run, std::string table,
           const std::string& engine)
        : run_(std::move(run)), table_(std::move(table)) {
        run_("alter table " + table_ + " engine=" + engine);
    }
    ~Engine() { run_("alter table " + table_ + " engine=InnoDB"); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

  private:
    std::function<void(const std::string&)> run_;
    std::string table_;
};

// A table without transactions would keep what a dry run wrote: it does not start.
TEST_F(DryRunTest, RefusesToStartOnATableThatCannotRollBack) {
    cycle.Run();
    Changes();
    const Tables before = All();
    const Engine myisam([this](const std::string& sql) { Production(sql); }, "articulos", "MyISAM");
    const auto error = Thrown<Error>([&] { cycle.DryRun(); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(),
                 "A dry run cannot take back what it writes to articulos (MyISAM), whose engine "
                 "has no transactions; nothing was run. Run it against a copy of the production "
                 "database, or convert the tables to InnoDB");
    EXPECT_EQ(All(), before);
}

// A line production refuses (a site whose lineaspedidos.cantidad is DECIMAL(7,2)): the dry run
// lists it with the server's text and writes nothing, leaves the cycle's held-back memory
// alone, and the real cycle after it holds back the same line.
TEST_F(DryRunTest, ListsTheRowsItWouldHoldBackAndRemembersNone) {
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 3, 30, 'TUE-M8', 123456.5, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 3, '')");
    struct Narrow {
        std::function<void(const std::string&)> run;
        explicit Narrow(std::function<void(const std::string&)> r) : run(std::move(r)) {
            run("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL");
        }
        ~Narrow() { run("ALTER TABLE lineaspedidos MODIFY cantidad DOUBLE NULL"); }
    };
    const Narrow narrow([this](const std::string& sql) { Production(sql); });
    const Tables before = All();

    HeldBack held;
    const CycleReport dry = cycle.DryRun({}, nullptr, &held);
    EXPECT_EQ(All(), before);
    ASSERT_EQ(held.rows.size(), 1u);
    const HeldRow& row = held.rows[0];
    EXPECT_EQ(row.key, "E1/A/2026/1001/3");
    const std::string text = DryRunText(dry, nullptr, held.rows);
    const std::string listed =
        "\na cycle would hold back 1 row, refused for its content, and write "
        "the rest:\n  order line E1/A/2026/1001/3 (lineaspedidos): SQL "
        "Error: Out of range value for column 'cantidad' at row ";
    EXPECT_NE(text.find(listed), std::string::npos) << text;
    EXPECT_EQ(dry.orderLines, 3);

    const CycleOutcome real = cycle.Run();
    ASSERT_FALSE(real.failure) << real.failure->message;
    ASSERT_EQ(real.heldBack.newlyHeld.size(), 1u);
    EXPECT_EQ(real.heldBack.newlyHeld[0].key, row.key);
    EXPECT_EQ(real.heldBack.newlyHeld[0].table, row.table);
    EXPECT_EQ(real.report.orderLines, dry.orderLines);
    // Without rows held back, the text has no such part.
    EXPECT_EQ(DryRunText(dry, nullptr, {}).find("hold back"), std::string::npos);
}

}  // namespace
}  // namespace zv::test
