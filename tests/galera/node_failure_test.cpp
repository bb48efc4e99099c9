// The node under the active synchroniser killed with SIGKILL, in the middle of a cycle and
// between two: the same process carries on through another node, and the cluster ends with the
// tables that the same cycles leave on a standalone server, nothing lost or doubled.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>

#include "tests/galera/galera_fixture.h"

namespace zv::test {
namespace {

using app::test::ChildProcess;

struct KillCase {
    const char* name;
    const char* table;  // whose inserts are held on galera1 until it dies
    int rows;           // held once the table holds this many
    friend void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }
};

class MidCycleKillTest : public GaleraTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(MidCycleKillTest, TheNextCycleWritesThroughAnotherNode) {
    const KillCase& c = GetParam();
    FirstOrderBook();
    ReferenceCycle();
    ClusterCycle();
    ChangeOrderBook();
    const Tables expected = ReferenceCycle();

    HoldInsertsInto(c.table, c.rows, {1});
    ChildProcess program(ClusterProgram(AllNodes(), 3, 200));
    WaitUntilHeldOnNode(1);
    KillNode(1);
    const auto run = program.Wait();

    // The cycle in flight fails with the link and is reported as any lost link is; the next
    // one goes to galera2 and does all that the failed one had to.
    EXPECT_EQ(CycleLine(run.err, 1), "failed; next attempt in 200 ms") << run.err;
    const std::string second = CycleLine(run.err, 2);
    EXPECT_TRUE(Wrote(second)) << run.err;
    EXPECT_NE(second.find(kChangesAdded), std::string::npos) << run.err;
    EXPECT_TRUE(second.ends_with(" on " + NodeAddress(2))) << run.err;
    EXPECT_TRUE(Wrote(CycleLine(run.err, 3))) << run.err;
    EXPECT_EQ(run.exitCode, 3) << run.err;
    ExpectClusterTables(expected);
}

INSTANTIATE_TEST_SUITE_P(Galera, MidCycleKillTest,
                         ::testing::Values(KillCase{"DuringTheLineCopy", "pedidospendientes", 2},
                                           KillCase{"BetweenTheOrderInsertAndTheLineInsert",
                                                    "lineaspedidos", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

using NodeFailureTest = GaleraTest;

TEST_F(NodeFailureTest, ANodeKilledBetweenCyclesIsLeftWithoutAnError) {
    FirstOrderBook();
    ReferenceCycle();

    // Long enough a pause that the node dies in it, and the ERP changes.
    ChildProcess program(ClusterProgram(AllNodes(), 1000000, 3000));
    const std::size_t at = program.WaitForError("cycle 1: 4 pending lines");
    ASSERT_NE(at, std::string::npos) << program.Err();
    KillNode(1);
    ChangeOrderBook();
    const Tables expected = ReferenceCycle();
    const std::size_t changed = program.WaitForError(kChangesAdded, at);
    ASSERT_NE(changed, std::string::npos) << program.Err();
    program.Signal(SIGTERM);
    const auto run = program.Wait();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(CycleLine(run.err, 1).ends_with(" on " + NodeAddress(1))) << run.err;
    // The session found dead at the next cycle's first statement is opened on galera2, and the
    // cycle goes on there: every cycle wrote, and nothing else was said.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("zovudevoziz: cycle ") && Wrote(line)) << run.err;
        if (line.find(kChangesAdded) != std::string::npos) {
            EXPECT_TRUE(line.ends_with(" on " + NodeAddress(2))) << run.err;
        }
    }
    ExpectClusterTables(expected);
}

}  // namespace
}  // namespace zv::test
