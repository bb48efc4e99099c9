// The production server killed in the middle of a cycle: the error is reported, the attempts
// after it fail while the server is away, the server's recovery leaves every production table as
// the cycle before left it, and one cycle of a restarted program leaves them exactly as a cycle
// without the fault would have.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/child_process.h"
#include "tests/faults/fault_fixture.h"

namespace zv::test {
namespace {

struct CrashCase {
    const char* name;
    const char* table;  // whose inserts are held
    int rows;           // held once the table holds this many
    friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

class ProductionCrashTest : public FaultTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(ProductionCrashTest, ARestartedCycleEndsAsOneWithoutTheFault) {
    const CrashCase& c = GetParam();
    FirstOrderBook();
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    ChangeOrderBook();
    SaveProduction();
    const Tables previous = AllTables();
    auto clean = RunCycles(1);
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const Tables expected = AllTables();
    RestoreProduction();

    HoldInsertsInto(c.table, c.rows);
    app::test::ChildProcess program(Program(5));
    WaitUntilHeld();
    KillServer("mariadb");
    const auto crashed = program.Wait();
    ReviveServers();
    Reconnect();
    DropHold();

    EXPECT_EQ(crashed.exitCode, 3) << crashed.err;
    // The library's text for the dropped link; on the TLS link of the default it is the TLS
    // layer's.
    EXPECT_TRUE(crashed.err.find("zovudevoziz: SQL Error: Lost connection") != std::string::npos ||
                crashed.err.find("zovudevoziz: SQL Error: TLS/SSL error: ") != std::string::npos)
        << crashed.err;
    // With the server gone every further attempt fails too, each after a longer pause.
    EXPECT_NE(crashed.err.find("cycle 5: failed; next attempt in 320 ms"), std::string::npos)
        << crashed.err;
    // The cycle's transaction never committed: nothing of it survives the crash.
    EXPECT_EQ(AllTables(), previous);

    auto restarted = RunCycles(1);
    ASSERT_EQ(restarted.exitCode, 0) << restarted.err;
    EXPECT_EQ(AllTables(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProductionCrashTest,
    ::testing::Values(CrashCase{"DuringTheLineCopy", "pedidospendientes", 2},
                      CrashCase{"DuringTheHeaderCopy", "pedidostmp", 1},
                      CrashCase{"BetweenTheLineCopyAndTheArticleInsert", "articulos", 0},
                      CrashCase{"BetweenTheDescriptionUpdateAndTheOrderInsert", "pedidos", 0},
                      CrashCase{"BetweenTheOrderInsertAndTheLineInsert", "lineaspedidos", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::test
