// Faults that one running program gets over by itself: the production server killed between
// cycles and started again, a production table missing for a while, and a second program on the
// same production database standing by until the first one dies.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/app/child_process.h"
#include "tests/faults/fault_fixture.h"

namespace zv::test {
namespace {

using app::test::ChildProcess;

// What ChangeOrderBook gives a cycle to add.
constexpr const char* kChangesAdded = "added 1 articles, 1 orders, 3 order lines";

class RecoveryTest : public FaultTest {
  protected:
    void TearDown() override {
        // A test that stopped half-way must not leave the table away for the next one.
        ReviveServers();
        Reconnect();
        if (!Query("select table_name from information_schema.tables where table_schema = "
                   "'manufab' and table_name = 'zv_away_lineaspedidos'")
                 .empty()) {
            Production("rename table zv_away_lineaspedidos to lineaspedidos");
        }
        FaultTest::TearDown();
    }

    // The program that runs until it is stopped, `interval` ms between cycles.
    ChildProcess::Spec Endless(int interval) const { return Program(1000000, interval); }

    // After `program` caught up: the production tables must be those of one cycle without a
    // fault from where the saved production tables stood.
    void ExpectAsWithoutTheFault() {
        const Tables recovered = AllTables();
        RestoreProduction();
        const auto clean = RunCycles(1);
        ASSERT_EQ(clean.exitCode, 0) << clean.err;
        EXPECT_EQ(AllTables(), recovered);
    }
};

TEST_F(RecoveryTest, TheServerKilledBetweenCyclesTheSameProcessCatchesUp) {
    FirstOrderBook();
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    SaveProduction();

    ChildProcess program(Endless(1000));
    std::size_t at = program.WaitForError("cycle 1: 4 pending lines");
    ASSERT_NE(at, std::string::npos) << program.Err();
    // In the pause after the cycle: the program's session dies with the server, and the ERP
    // gets work for the production database meanwhile.
    KillServer("mariadb");
    ChangeOrderBook();
    ReviveServers();
    Reconnect();

    at = program.WaitForError(kChangesAdded, at);
    ASSERT_NE(at, std::string::npos) << program.Err();
    program.Signal(SIGTERM);
    const auto run = program.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectAsWithoutTheFault();
}

TEST_F(RecoveryTest, APersistentFailureIsRetriedWithGrowingPausesUntilItIsRepaired) {
    FirstOrderBook();
    Production("rename table lineaspedidos to zv_away_lineaspedidos");

    ChildProcess program(Endless(50));
    // One interval, then twice as long after each further failure: six attempts in about three
    // seconds where the plain interval would have made sixty.
    std::size_t at = 0;
    int pause = 50;
    for (int attempt = 1; attempt <= 6; ++attempt, pause *= 2) {
        at =
            program.WaitForError("cycle " + std::to_string(attempt) + ": failed; next attempt in " +
                                     std::to_string(pause) + " ms\n",
                                 at);
        ASSERT_NE(at, std::string::npos) << program.Err();
    }
    EXPECT_NE(program.Err().find("zovudevoziz: SQL Error: Table 'manufab.lineaspedidos' doesn't "
                                 "exist"),
              std::string::npos)
        << program.Err();

    // Repaired while the program waits: its next attempt succeeds.
    Production("rename table zv_away_lineaspedidos to lineaspedidos");
    at = program.WaitForError(": 4 pending lines, ", at);
    ASSERT_NE(at, std::string::npos) << program.Err();
    program.Signal(SIGTERM);
    const auto run = program.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Table("lineaspedidos").size(), 4u);
}

TEST_F(RecoveryTest, ASecondProgramStandsByAndTakesOverWhenTheFirstDies) {
    FirstOrderBook();
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    SaveProduction();

    ChildProcess first(Endless(100));
    ASSERT_NE(first.WaitForError("cycle 2: 4 pending lines, "), std::string::npos) << first.Err();
    ChildProcess second(Endless(100));
    // Said once whatever --verbose, and in the line of every cycle it stands by.
    std::size_t at = second.WaitForError("zovudevoziz: standby: another synchroniser (connection ");
    ASSERT_NE(at, std::string::npos) << second.Err();
    at = second.WaitForError("cycle 1: 4 pending lines; standby, connection ", at);
    ASSERT_NE(at, std::string::npos) << second.Err();

    // The first one hangs, holding the production database: the second writes nothing.
    first.Signal(SIGSTOP);
    const Tables before = AllTables();
    ChangeOrderBook();
    for (int cycle = 0; cycle < 3; ++cycle) {
        at = second.WaitForError(" pending lines; standby, connection ", at);
        ASSERT_NE(at, std::string::npos) << second.Err();
    }
    EXPECT_EQ(AllTables(), before);

    // Its session ends with it, and so does the lock.
    first.Signal(SIGKILL);
    first.Wait();
    at = second.WaitForError(kChangesAdded, at);
    ASSERT_NE(at, std::string::npos) << second.Err();
    second.Signal(SIGTERM);
    const auto run = second.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // No error along the way, and standby said once.
    EXPECT_EQ(run.err.find("failed"), std::string::npos) << run.err;
    const std::string notice = "zovudevoziz: standby:";
    EXPECT_EQ(run.err.find(notice, run.err.find(notice) + 1), std::string::npos) << run.err;
    ExpectAsWithoutTheFault();
}

}  // namespace
}  // namespace zv::test
