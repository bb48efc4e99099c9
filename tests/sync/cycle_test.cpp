// The cycle as a unit, without the window or the timer: run against an ERP schema of its own
// and the production database, and judged by what it reports and what the tables hold.
#include "sync/cycle.h"
#include "sync/next_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/erp/erp_connection.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "platform/code_page.h"
#include "tests/db/production_fixture.h"
#include "tests/e2e/sync_fixture.h"

namespace zv::test {
namespace {

// Runs cycles directly on one Cycle object, with one ERP link and one production connection kept
// for the whole test, so a second run meets what the first left in memory and in the tables. The
// tables are checked separately through Table and Query.
class CycleUnitTest : public SyncTest {
  protected:
    void SetUp() override {
        SyncTest::SetUp();
        SeedOrderBook();
        erpLink.ConnectionString(erp.ConnectionString());
    }

    // Counts progress while the cycle runs: writing goes up when the snapshot step is announced,
    // rows with each call of the row callback. Neither is reset, so after several runs they hold
    // totals.
    CycleOutcome Run() {
        const Cycle::Progress progress{[this](CycleStep step) {
                                           if (step == CycleStep::Snapshot)
                                               ++writing;
                                       },
                                       [this] { ++rows; }};
        return cycle.Run(progress);
    }
    // A cycle expected to end well.
    CycleReport Report() {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. The message is only evaluated when the check fails, so an
        // empty failure is not dereferenced.
        const CycleOutcome outcome = Run();
        EXPECT_FALSE(outcome.failure) << outcome.failure->message;
        return outcome.report;
    }

    CodePage ansi{"CP1252"};
    ErpConnection erpLink{"FreeTDS"};
    // The order of these members matters: lock is built from *production, and cycle from all four
    // above it. They are destroyed in reverse, so the connection outlives both of its users.
    std::unique_ptr<ProductionConnection> production = ServerConnection();
    InstanceLock lock{*production, "zovudevoziz.manufab", "cycle test", std::chrono::seconds(30)};
    Cycle cycle{erpLink, *production, lock, ansi};
    int writing = 0;
    int rows = 0;
};

TEST_F(CycleUnitTest, ReportsWhatItDidAndAnUnchangedCycleWritesNothing) {
    const CycleOutcome outcome = Run();
    ASSERT_FALSE(outcome.failure) << outcome.failure->message;
    EXPECT_EQ(outcome.lease.holder, LeaseState::Holder::Us);
    const CycleReport& first = outcome.report;
    EXPECT_EQ(first.lines, 3);
    EXPECT_EQ(first.headers, 2);
    EXPECT_EQ(first.articles, 2);
    EXPECT_EQ(first.orders, 2);
    EXPECT_EQ(first.orderLines, 3);
    EXPECT_EQ(first.snapshot.inserted, 3);
    EXPECT_EQ(first.staging.inserted, 2);
    EXPECT_EQ(writing, 1);
    // 3 lines + 2 headers = 5, checked before the second run adds to the counter.
    EXPECT_EQ(rows, 5);  // every ERP row read, lines and headers
    const auto snapshot = Table("pedidospendientes");

    const CycleReport second = Report();
    EXPECT_EQ(second.lines, 3);
    EXPECT_EQ(second.snapshot.kept, 3);
    EXPECT_EQ(second.snapshot.inserted + second.snapshot.deleted, 0);
    EXPECT_EQ(second.staging.kept, 2);
    EXPECT_EQ(second.staging.inserted + second.staging.deleted, 0);
    EXPECT_EQ(second.articles + second.orders + second.orderLines, 0);
    EXPECT_EQ(Table("pedidospendientes"), snapshot);
}

TEST_F(CycleUnitTest, NoPendingLineTakesNoLockAndWritesNothing) {
    // Serving each line in full leaves nothing pending, so the cycle reads 0 lines and never
    // reaches the snapshot step.
    erp.Run("UPDATE ComPedCli SET servidos = cantidad");
    const CycleReport report = Report();
    EXPECT_EQ(report.lines, 0);
    EXPECT_EQ(writing, 0);
    // is_used_lock gives the holder's connection id, or NULL when nobody holds the lock, which
    // ifnull turns into "free".
    EXPECT_EQ(Query("select ifnull(is_used_lock('zovudevoziz.manufab'), 'free')"),
              std::vector<std::string>{"free"});
    EXPECT_TRUE(Table("pedidospendientes").empty());
}

TEST_F(CycleUnitTest, StandsByWhileAnotherSessionHoldsTheLock) {
    // The lock belongs to this session, so the connection must stay open until the test ends.
    auto other = ServerConnection();
    const std::string id = FirstColumn(*other, "select connection_id()").at(0);
    // A timeout of 0 makes get_lock answer at once; anything but "1" means the lock was not taken
    // and the test would prove nothing.
    ASSERT_EQ(FirstColumn(*other, "select get_lock('zovudevoziz.manufab', 0)").at(0), "1");

    const CycleOutcome outcome = Run();
    // Standing by is not an error: the outcome names the other holder, and Decide turns that into
    // a standby ending.
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.lease.holder, LeaseState::Holder::Other);
    EXPECT_EQ(outcome.lease.who, "connection " + id);
    EXPECT_EQ(Decide(outcome, 0).ending, NextStep::Ending::Standby);
    EXPECT_EQ(writing, 0);
    EXPECT_TRUE(Table("pedidospendientes").empty());
    EXPECT_TRUE(Table("lineaspedidos").empty());
}

// A value the rules refuse is held back with its row, named at once; the rest is written.
TEST_F(CycleUnitTest, ARefusedValueHoldsBackItsRowAndTheRestIsWritten) {
    Report();
    const auto lines = Table("lineaspedidos");
    // 1e10 is above 2147483647, the largest 32-bit integer, so this order number is refused while
    // the row itself is valid in the ERP.
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1e10, 1, 10, 'TOR-M8', 1, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1e10, 1, '')");
    // A valid change in the same cycle shows that the refused row does not stop the others.
    erp.Run("UPDATE ComPedCli SET cantidad = 700 WHERE codped = 1001 AND linped = 1");

    const CycleOutcome outcome = Run();
    ASSERT_FALSE(outcome.failure) << outcome.failure->message;
    ASSERT_EQ(outcome.heldBack.newlyHeld.size(), 1u);
    EXPECT_EQ(outcome.heldBack.newlyHeld[0].key, "E1/A/2026/10000000000/1");
    EXPECT_EQ(outcome.heldBack.newlyHeld[0].reason,
              "sqlpedpendientes: Value 10000000000 of field 'codped' is outside the Integer "
              "range");
    // The changed quantity replaces its snapshot row: one deleted, one inserted. The refused row
    // counts in neither.
    EXPECT_EQ(outcome.report.snapshot.deleted, 1);
    EXPECT_EQ(outcome.report.snapshot.inserted, 1);
    // Neither the new quantity nor the refused line reaches lineaspedidos.
    EXPECT_EQ(Table("lineaspedidos"), lines);
    EXPECT_TRUE(production->Connected());
}

TEST_F(CycleUnitTest, ASessionEndedBetweenCyclesIsOpenedAnewByTheNext) {
    Report();
    const std::string id = FirstColumn(*production, "select connection_id()").at(0);
    Production("kill " + id);

    // All 3 rows kept shows that the new session found the earlier snapshot intact; the different
    // connection id below proves that it is a new session.
    EXPECT_EQ(Report().snapshot.kept, 3);
    EXPECT_NE(FirstColumn(*production, "select connection_id()").at(0), id);
}

TEST_F(CycleUnitTest, ALinkLostMidCycleIsLeftAndTheNextCycleOpensItAnew) {
    Report();
    const auto snapshot = Table("pedidospendientes");
    const std::string id = FirstColumn(*production, "select connection_id()").at(0);
    // This pending change gives the next cycle something to write, and lets the last check tell
    // the old snapshot from the new one.
    erp.Run("UPDATE ComPedCli SET cantidad = 700 WHERE codped = 1001 AND linped = 1");
    // Ended by the server as the cycle is about to write.
    const Cycle::Progress killing{[&](CycleStep step) {
                                      if (step == CycleStep::Snapshot)
                                          Production("kill " + id);
                                  },
                                  {}};

    const CycleOutcome lost = cycle.Run(killing);
    ASSERT_TRUE(lost.failure);
    EXPECT_EQ(lost.failure->kind, Error::Kind::LinkLost) << lost.failure->message;
    // The lines were read before the link was lost, so the report still carries them beside the
    // failure.
    EXPECT_EQ(lost.report.lines, 3);
    const NextStep next = Decide(lost, 0);
    EXPECT_TRUE(next.failOver);
    // Decide only advises the failover; the test has to carry it out, as Run leaves that to its
    // caller.
    production->Failover();
    EXPECT_FALSE(production->Connected());
    EXPECT_EQ(Table("pedidospendientes"), snapshot);

    const CycleReport after = Report();
    // The sum holds however the 3 rows split between kept and inserted; the comparison below shows
    // that the new quantity arrived.
    EXPECT_EQ(after.snapshot.kept + after.snapshot.inserted, 3);
    EXPECT_NE(Table("pedidospendientes"), snapshot);
}

}  // namespace
}  // namespace zv::test
