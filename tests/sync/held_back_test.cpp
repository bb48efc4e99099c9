// Rows the value rules or production refuse are held back, no more, and the rest flows; held
// back rows come back by themselves once mended; faults that are not in the data hold nothing
// back. Against the test servers, as the cycle runs them.
#include "sync/cycle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db/erp/erp_connection.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "platform/code_page.h"
#include "sync/cycle_keys.h"
#include "tests/db/production_fixture.h"
#include "tests/e2e/sync_fixture.h"

namespace zv::test {
namespace {

using std::chrono::minutes;
using Unit = HeldRow::Unit;

class HeldBackTest : public SyncTest {
  protected:
    void SetUp() override {
        SyncTest::SetUp();
        SeedOrderBook();
        erpLink.ConnectionString(erp.ConnectionString());
    }

    void TearDown() override {
        for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo)
            Production(*undo);
        SyncTest::TearDown();
    }

    // A change to the production schema, taken back after the test.
    void Alter(const std::string& change, const std::string& undo) {
        Production(change);
        undos.push_back(undo);
    }

    // A cycle `after` the first one's time.
    CycleOutcome Run(minutes after = minutes(0), const Cycle::Progress& progress = {}) {
        return cycle.Run(progress, kStart + after);
    }
    CycleOutcome Written(minutes after = minutes(0)) {
        CycleOutcome outcome = Run(after);
        EXPECT_FALSE(outcome.failure) << outcome.failure->message;
        return outcome;
    }

    static std::vector<std::string> Keys(const std::vector<HeldRow>& rows) {
        std::vector<std::string> keys;
        for (const HeldRow& row : rows)
            keys.push_back(std::string(row.unit == Unit::Line ? "line " : "order ") + row.key);
        return keys;
    }
    std::vector<std::string> Lines() {
        return Query("select concat(idp, '/', id) from lineaspedidos");
    }
    std::vector<std::string> Snapshot() {
        return Query(
            "select concat(idped, '/', idlinped) from pedidospendientes order by idped, idlinped");
    }

    const Cycle::Time kStart{std::chrono::hours(24 * 20000)};
    CodePage ansi{"CP1252"};
    ErpConnection erpLink{"FreeTDS"};
    std::unique_ptr<ProductionConnection> production = ServerConnection();
    InstanceLock lock{*production, "zovudevoziz.manufab", "held back test",
                      std::chrono::seconds(30)};
    Cycle cycle{erpLink, *production, lock, ansi};
    std::vector<std::string> undos;
};

using Strings = std::vector<std::string>;

constexpr const char* kDoubleQuantity = "ALTER TABLE lineaspedidos MODIFY cantidad DOUBLE NULL";

// The rules refuse the order number as it is read: its line and its header are named at once,
// with no trial, and the other orders flow; mended in the ERP, it flows.
TEST_F(HeldBackTest, AnOrderNumberOutOfRangeIsHeldBackBesideTheOrdersThatFlow) {
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 3000000000, '2026-12-03', "
        "'2026-12-22', 'Grande', '', '', '', '', '')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 3000000000, 1, 10, 'TOR-M8', 1, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 3000000000, 1, '')");

    const CycleOutcome first = Written();
    EXPECT_EQ(Keys(first.heldBack.newlyHeld),
              (Strings{"line E1/A/2026/3000000000/1", "order E1/A/2026/3000000000"}));
    EXPECT_EQ(first.heldBack.newlyHeld[0].table, "sqlpedpendientes");
    EXPECT_EQ(first.heldBack.newlyHeld[0].reason,
              "sqlpedpendientes: Value 3000000000 of field 'codped' is outside the Integer range");
    EXPECT_EQ(first.heldBack.newlyHeld[1].table, "sqlcabpedidos");
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1"}));
    EXPECT_EQ(Query("select id from pedidos"), (Strings{"1001", "1002"}));
    ASSERT_TRUE(HeldBackNotice(first.heldBack));

    // Named once: the next cycle holds it still and says nothing new.
    const CycleOutcome second = Written(minutes(1));
    EXPECT_EQ(Keys(second.heldBack.rows), Keys(first.heldBack.rows));
    EXPECT_FALSE(HeldBackNotice(second.heldBack));
    EXPECT_EQ(second.report.articles + second.report.orders + second.report.orderLines, 0);

    erp.Run("UPDATE cabpedcli SET codped = 1003 WHERE codped = 3000000000");
    erp.Run("UPDATE ComPedCli SET codped = 1003 WHERE codped = 3000000000");
    erp.Run("UPDATE LinPedCli SET codped = 1003 WHERE codped = 3000000000");
    const CycleOutcome mended = Written(minutes(2));
    EXPECT_TRUE(mended.heldBack.rows.empty());
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1", "1003/1"}));
}

// A site whose lineaspedidos.cantidad is DECIMAL(7,2): the one line whose quantity does not
// fit is held back, its order's other lines stay in the snapshot and flow; production widened,
// it flows at the next try; changed in the ERP, it is tried at once.
TEST_F(HeldBackTest, ALineProductionRefusesIsHeldBackAloneAndFlowsOnceProductionIsWidened) {
    Alter("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL", kDoubleQuantity);
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 3, 30, 'TUE-M8', 123456.5, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 3, '')");

    const CycleOutcome first = Written();
    ASSERT_EQ(Keys(first.heldBack.newlyHeld), Strings{"line E1/A/2026/1001/3"});
    const HeldRow& held = first.heldBack.newlyHeld[0];
    EXPECT_EQ(held.table, "lineaspedidos");
    EXPECT_EQ(held.reason.rfind("SQL Error: Out of range value for column 'cantidad' at row ", 0),
              0u)
        << held.reason;
    EXPECT_EQ(held.since, kStart);
    EXPECT_EQ(Snapshot(), (Strings{"1001/1", "1001/2", "1002/1"}));
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1"}));
    EXPECT_EQ(first.report.orderLines, 3);

    // Unchanged and tried less than ten minutes ago: left out without a trial, and the cycle is
    // an unchanged one.
    const CycleOutcome unchanged = Written(minutes(5));
    EXPECT_EQ(Keys(unchanged.heldBack.rows), Strings{"line E1/A/2026/1001/3"});
    EXPECT_EQ(unchanged.report.snapshot.inserted + unchanged.report.snapshot.deleted, 0);

    Alter("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(12,2) NULL", kDoubleQuantity);
    EXPECT_EQ(Keys(Written(minutes(9)).heldBack.rows), Strings{"line E1/A/2026/1001/3"});
    const CycleOutcome retried = Written(minutes(11));
    EXPECT_TRUE(retried.heldBack.rows.empty());
    EXPECT_EQ(Keys(retried.heldBack.released), Strings{"line E1/A/2026/1001/3"});
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1001/3", "1002/1"}));
    EXPECT_EQ(Query("select cantidad from lineaspedidos where idp = 1001 and id = 3"),
              Strings{"123456.50"});
}

// Several lines refused by one statement are all found in the cycle that meets them.
TEST_F(HeldBackTest, SeveralLinesRefusedByOneStatementAreAllHeldBack) {
    Alter("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL", kDoubleQuantity);
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 3, 30, 'TUE-M8', 123456.5, 0, "
        "0), ('E1', 'A', 2026, 1002, 2, 20, 'TOR-M8', 7, 0, 0), "
        "('E1', 'A', 2026, 1002, 3, 30, 'TOR-M8', 999999, 0, 0)");
    erp.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 3, ''), "
        "('E1', 'A', 2026, 1002, 2, ''), ('E1', 'A', 2026, 1002, 3, '')");
    const CycleOutcome first = Written();
    EXPECT_EQ(Keys(first.heldBack.newlyHeld),
              (Strings{"line E1/A/2026/1001/3", "line E1/A/2026/1002/3"}));
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1", "1002/2"}));
}

TEST_F(HeldBackTest, ALineMendedInTheErpIsTriedAtOnce) {
    Alter("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL", kDoubleQuantity);
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1002, 2, 20, 'TUE-M8', 123456.5, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1002, 2, '')");
    EXPECT_EQ(Keys(Written().heldBack.newlyHeld), Strings{"line E1/A/2026/1002/2"});

    erp.Run("UPDATE ComPedCli SET cantidad = 12 WHERE codped = 1002 AND linped = 2");
    const CycleOutcome mended = Written(minutes(1));
    EXPECT_EQ(Keys(mended.heldBack.released), Strings{"line E1/A/2026/1002/2"});
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1", "1002/2"}));
}

// Two new article codes that the ERP tells apart and production's collation does not: the
// later line is held back, the first goes in, and the next cycle finds the clash gone.
TEST_F(HeldBackTest, AnAccentClashBetweenTwoNewArticlesHoldsBackTheLaterOnlyForOneCycle) {
    erp.Run(
        "INSERT INTO articulos VALUES ('E1', 'PIÑA-1', 'Piña natural'), "
        "('E1', 'PINA-1', 'Pina de acero')");
    erp.Run(
        "INSERT INTO cabpedcli VALUES "
        "('E1', 'A', 2026, 1003, '2026-12-03', '2026-12-22', 'Uno', '', '', '', '', ''), "
        "('E1', 'A', 2026, 1004, '2026-12-03', '2026-12-22', 'Dos', '', '', '', '', '')");
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1003, 1, 10, 'PIÑA-1', 1, 0, 0), "
        "('E1', 'A', 2026, 1004, 1, 10, 'PINA-1', 1, 0, 0)");
    erp.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1003, 1, ''), "
        "('E1', 'A', 2026, 1004, 1, '')");

    const CycleOutcome first = Written();
    ASSERT_EQ(Keys(first.heldBack.newlyHeld), Strings{"line E1/A/2026/1004/1"});
    EXPECT_EQ(first.heldBack.newlyHeld[0].table, "articulos");
    EXPECT_NE(first.heldBack.newlyHeld[0].reason.find("Duplicate entry"), std::string::npos);
    EXPECT_EQ(Query("select id from articulos where id like 'PI%'"), Strings{"PIÑA-1"});
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1", "1003/1"}));
    // The order holds no other line, yet its header is no part of the refusal.
    EXPECT_EQ(Query("select id from pedidos"), (Strings{"1001", "1002", "1003", "1004"}));

    const CycleOutcome next = Written(minutes(1));
    EXPECT_TRUE(next.heldBack.rows.empty());
    EXPECT_EQ(Keys(next.heldBack.released), Strings{"line E1/A/2026/1004/1"});
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1", "1003/1", "1004/1"}));
}

// A header production refuses: it is in neither pedidostmp nor pedidos, and its lines flow.
TEST_F(HeldBackTest, AHeaderProductionRefusesIsHeldBackAndItsLinesFlow) {
    Alter("ALTER TABLE pedidos MODIFY nomcliente VARCHAR(15) NULL",
          "ALTER TABLE pedidos MODIFY nomcliente VARCHAR(100) NULL");
    const CycleOutcome first = Written();
    ASSERT_EQ(Keys(first.heldBack.newlyHeld), Strings{"order E1/A/2026/1002"});
    EXPECT_EQ(first.heldBack.newlyHeld[0].table, "pedidos");
    EXPECT_EQ(Query("select id from pedidostmp"), Strings{"1001"});
    EXPECT_EQ(Query("select id from pedidos"), Strings{"1001"});
    EXPECT_EQ(Lines(), (Strings{"1001/1", "1001/2", "1002/1"}));
}

// The dry run tries the cycle as it would run, holding back what it would, and keeps nothing.
TEST_F(HeldBackTest, ADryRunHoldsBackWhatACycleWouldAndRemembersNothing) {
    Alter("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL", kDoubleQuantity);
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 3, 30, 'TUE-M8', 123456.5, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 3, '')");
    HeldBack held;
    CycleKeys keys;
    const CycleReport report = cycle.DryRun({}, &keys, &held);
    EXPECT_EQ(Keys(held.newlyHeld), Strings{"line E1/A/2026/1001/3"});
    EXPECT_EQ(report.orderLines, 3);
    EXPECT_EQ(keys.orderLines.size(), 3u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Keys(Written().heldBack.newlyHeld), Strings{"line E1/A/2026/1001/3"});
}

// Faults that are not in the data: the cycle fails as it always did, with no row held back and
// nothing written.
TEST_F(HeldBackTest, ALinkLostDuringATrialHoldsNothingBack) {
    Alter("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL", kDoubleQuantity);
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 3, 30, 'TUE-M8', 123456.5, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 3, '')");

    // The first trial runs after the writes began; its link is ended by the server.
    bool writing = false;
    bool killed = false;
    const Cycle::Progress killing{
        [&](CycleStep step) { writing |= step == CycleStep::Snapshot; },
        [&] {
            if (writing && !killed) {
                killed = true;
                Production("kill " + FirstColumn(*production, "select connection_id()").at(0));
            }
        }};
    const CycleOutcome lost = Run(minutes(0), killing);
    ASSERT_TRUE(killed);
    ASSERT_TRUE(lost.failure);
    EXPECT_EQ(lost.failure->kind, Error::Kind::LinkLost) << lost.failure->message;
    EXPECT_TRUE(lost.heldBack.rows.empty());
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Snapshot().empty());
}

TEST_F(HeldBackTest, AMissingColumnFailsTheCycleAsBeforeWithNoTrial) {
    Alter("ALTER TABLE lineaspedidos DROP COLUMN desart",
          "ALTER TABLE lineaspedidos ADD COLUMN desart VARCHAR(100) NULL AFTER cantidad");
    const CycleOutcome outcome = Run();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->kind, Error::Kind::Refused);
    EXPECT_NE(outcome.failure->message.find("Column count doesn't match"), std::string::npos)
        << outcome.failure->message;
    EXPECT_TRUE(outcome.heldBack.rows.empty());
    EXPECT_TRUE(Snapshot().empty());
}

TEST_F(HeldBackTest, AMissingRightFailsTheCycleAsBeforeWithNoTrial) {
    const std::string user = "zvheld" + std::to_string(::getpid());
    Production("create user '" + user + "'@'%' identified by 'pw-" + user + "'");
    Production("grant select, insert, delete, update, lock tables on manufab.* to '" + user +
               "'@'%'");
    Production("revoke insert on manufab.* from '" + user + "'@'%'");
    Production("grant insert on manufab.pedidospendientes to '" + user + "'@'%'");
    Production("grant insert on manufab.pedidostmp to '" + user + "'@'%'");
    Production("grant insert on manufab.articulos to '" + user + "'@'%'");
    Production("grant insert on manufab.pedidos to '" + user + "'@'%'");
    auto restricted = ServerConnection("pw-" + user);
    restricted->User(user);
    InstanceLock restrictedLock{*restricted, "zovudevoziz.manufab", "held back test",
                                std::chrono::seconds(30)};
    Cycle restrictedCycle{erpLink, *restricted, restrictedLock, ansi};
    const CycleOutcome outcome = restrictedCycle.Run({}, kStart);
    restricted->Close();
    Production("drop user '" + user + "'@'%'");
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->kind, Error::Kind::Refused) << outcome.failure->message;
    EXPECT_NE(outcome.failure->message.find("INSERT command denied"), std::string::npos)
        << outcome.failure->message;
    EXPECT_TRUE(outcome.heldBack.rows.empty());
    EXPECT_TRUE(Snapshot().empty());
}

}  // namespace
}  // namespace zv::test
