// Servers that stop answering (SIGSTOP) under the built program: the production server in the
// middle of a cycle and between cycles, the TDS server in front of the ERP in the middle of its
// query and at the login. Each failure is reported within its deadline, the cycles after the
// thaw catch up, and the production tables end as a run without the fault leaves them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/deadline.h"

namespace zv::test {
namespace {

// Short deadlines, so that a case takes seconds.
constexpr int kMysqlConnect = 2;
constexpr int kMysqlTimeout = 3;
constexpr int kErpLogin = 2;
constexpr int kErpTimeout = 3;

class FreezeTest : public FaultTest {
  protected:
    app::test::ChildProcess::Spec Frozen(int cycles, int interval) const {
        app::test::ChildProcess::Spec spec = Program(cycles, interval);
        for (const std::string& arg : {"--mysql-connect-timeout=" + std::to_string(kMysqlConnect),
                                       "--mysql-timeout=" + std::to_string(kMysqlTimeout),
                                       "--erp-login-timeout=" + std::to_string(kErpLogin),
                                       "--erp-timeout=" + std::to_string(kErpTimeout)}) {
            spec.args.push_back(arg);
        }
        return spec;
    }

    // Seconds from now until the program reports `text`; fails the test when it never does.
    double SecondsUntil(app::test::ChildProcess& program, const std::string& text,
                        std::size_t& at) {
        const auto start = std::chrono::steady_clock::now();
        at = program.WaitForError(text, at);
        EXPECT_NE(at, std::string::npos) << "never reported: " << text << "\n" << program.Err();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // What the program left, against what one cycle without the fault makes of the tables as
    // SaveProduction found them and the ERP as it stands now.
    void ExpectCaughtUp(const app::test::ChildProcess::Result& run) {
        const Tables got = AllTables();
        RestoreProduction();
        const auto clean = RunCycles(1);
        ASSERT_EQ(clean.exitCode, 0) << clean.err;
        EXPECT_EQ(got, AllTables()) << run.err;
    }

    // The last report of the run is a cycle that went through.
    static void ExpectLastCycleWent(const app::test::ChildProcess::Result& run) {
        const auto last = run.err.rfind("cycle ");
        ASSERT_NE(last, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("failed", last), std::string::npos) << run.err;
    }
};

TEST_F(FreezeTest, ProductionFrozenInTheMiddleOfACycle) {
    FirstOrderBook();
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    ChangeOrderBook();
    SaveProduction();

    // The cycle stands at its second snapshot row; then the server stops answering.
    HoldInsertsInto("pedidospendientes", 2);
    app::test::ChildProcess program(Frozen(6, 20));
    WaitUntilHeld();
    auto frozen = std::make_unique<FrozenServer>("mariadb");
    std::size_t at = 0;
    const double reported = SecondsUntil(
        program, "did not answer within the " + std::to_string(kMysqlTimeout) + " s read time-out",
        at);
    // The statement was sent before the freeze: its time-out runs from then.
    EXPECT_LE(reported, kMysqlTimeout + 3.0);
    // While the server stays frozen the next cycle cannot connect either.
    const double refused = SecondsUntil(
        program,
        "did not answer within the " + std::to_string(kMysqlConnect) + " s connect time-out", at);
    EXPECT_LE(refused, kMysqlConnect + 3.0);
    frozen.reset();
    // The test's session ends, and with it the lock that the held insert waits for.
    Reconnect();
    DropHold();

    const auto run = program.Wait();
    ExpectLastCycleWent(run);
    ExpectCaughtUp(run);
}

TEST_F(FreezeTest, ProductionFrozenBetweenCycles) {
    FirstOrderBook();
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    SaveProduction();

    app::test::ChildProcess program(Frozen(6, 1000));
    std::size_t at = program.WaitForError("cycle 1: 4 pending lines");
    ASSERT_NE(at, std::string::npos) << program.Err();
    auto frozen = std::make_unique<FrozenServer>("mariadb");
    // Work for the cycles after the thaw.
    ChangeOrderBook();
    const double reported = SecondsUntil(program, "zovudevoziz: SQL Error: ", at);
    // The next tick comes within the interval; its first wait ends at its deadline.
    EXPECT_LE(reported, 1.0 + kMysqlTimeout + 3.0) << program.Err();
    EXPECT_NE(program.Err().find(" did not answer within the "), std::string::npos)
        << program.Err();
    frozen.reset();
    Reconnect();

    const auto run = program.Wait();
    ExpectLastCycleWent(run);
    ExpectCaughtUp(run);
}

// A stop request while a call waits on a frozen server: the program does not wait for the
// deadline (a minute here) but ends within its few seconds of grace, with its usual status; the
// transaction it leaves is rolled back by the server once it answers again.
TEST_F(FreezeTest, StopWhileProductionIsFrozenEndsWithinSeconds) {
    FirstOrderBook();
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    ChangeOrderBook();
    SaveProduction();
    const Tables before = AllTables();

    HoldInsertsInto("pedidospendientes", 2);
    app::test::ChildProcess::Spec spec = Program(3, 20);
    spec.args.push_back("--mysql-timeout=60");
    app::test::ChildProcess program(spec);
    WaitUntilHeld();
    auto frozen = std::make_unique<FrozenServer>("mariadb");
    const auto start = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    const auto run = program.Wait();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LE(took, 10.0) << run.err;
    EXPECT_NE(run.err.find("stopped while a server had not yet answered"), std::string::npos)
        << run.err;

    frozen.reset();
    Reconnect();
    DropHold();
    // Nothing half-written: the cycle's transaction went with its session.
    EXPECT_EQ(AllTables(), before);
}

// The same cycles reading the ERP through FreeTDS and the TDS server.
class ErpFreezeTest : public FreezeTest {
  protected:
    std::string ErpLine() const override { return erp.AdoConnectionString(); }
};

TEST_F(ErpFreezeTest, TdsServerFrozenAtTheLoginAndUnderTheQuery) {
    FirstOrderBook();

    // Frozen before the first login: the open ends at the login time-out.
    auto frozen = std::make_unique<FrozenServer>("tds");
    app::test::ChildProcess program(Frozen(8, 1000));
    std::size_t at = 0;
    const double login = SecondsUntil(program, "zovudevoziz: ", at);
    EXPECT_LE(login, kErpLogin + 3.0) << program.Err();
    EXPECT_NE(program.Err().find("within the " + std::to_string(kErpLogin) + " s login time-out"),
              std::string::npos)
        << program.Err();
    frozen.reset();
    at = program.WaitForError("4 pending lines", at);
    ASSERT_NE(at, std::string::npos) << program.Err();

    // Frozen while the program waits for the next query's answer: FreeTDS waits the command
    // time-out, asks the server to cancel, and waits as long again before it gives up. The
    // cycle reads the ERP before it writes, so the production tables stand still meanwhile.
    frozen = std::make_unique<FrozenServer>("tds");
    SaveProduction();
    ChangeOrderBook();
    const double query = SecondsUntil(
        program, "within the " + std::to_string(kErpTimeout) + " s command time-out", at);
    EXPECT_LE(query, 1.0 + 2 * kErpTimeout + 3.0) << program.Err();
    frozen.reset();

    const auto run = program.Wait();
    ExpectLastCycleWent(run);
    ExpectCaughtUp(run);
}

}  // namespace
}  // namespace zv::test
