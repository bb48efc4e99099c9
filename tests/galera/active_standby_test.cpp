// Two synchronisers on two nodes of one cluster: the lease lets one write in every cycle while
// the other stands by, and the other takes over once the active one has stopped and its lease
// has run out.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/galera/galera_fixture.h"
#include "tests/support/text_files.h"

namespace zv::test {
namespace {

using app::test::ChildProcess;

using ActiveStandbyTest = GaleraTest;

struct StopCase {
    const char* name;
    int signal;  // that ends the active synchroniser
    // Cycles that the other may still stand by after the active one has gone: a stop ends the
    // lease, a crash leaves it to run out (seven cycles at most, since ticks come one interval
    // after the end of the cycle before; one more that began before).
    int standbyCycles;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class TakeOverTest : public GaleraTest, public ::testing::WithParamInterface<StopCase> {};

// Enough cycles for the test; bounded, so that a wait for a line that never comes ends.
constexpr int kCycles = 40;

TEST_P(TakeOverTest, OneOfTwoOnTwoNodesWritesAndTheOtherTakesOverWhenItEnds) {
    const StopCase& c = GetParam();
    FirstOrderBook();
    ReferenceCycle();
    // A second between cycles and deadlines of two, so that a call takes 4 s at most: a lease
    // of three intervals and that, 7 s.
    constexpr int kInterval = 1000;
    const auto program = [this](int node) {
        auto spec = ClusterProgram(NodeAddress(node), kCycles, kInterval);
        for (const char* deadline : {"--mysql-connect-timeout=2", "--mysql-timeout=2",
                                     "--erp-login-timeout=2", "--erp-timeout=2"})
            spec.args.push_back(deadline);
        return spec;
    };

    ChildProcess first(program(1));
    const int firstPid = first.Pid();
    ASSERT_NE(first.WaitForError("cycle 1: 4 pending lines, "), std::string::npos) << first.Err();
    ChildProcess second(program(2));
    const int secondPid = second.Pid();
    const std::string standby = "; standby, " + Holder(firstPid) + " holds the production database";
    std::size_t at = second.WaitForError(standby);
    ASSERT_NE(at, std::string::npos) << second.Err();

    // While both run, what the ERP changes is written by the active one alone.
    ChangeOrderBook();
    ReferenceCycle();
    ASSERT_NE(first.WaitForError(kChangesAdded), std::string::npos) << first.Err();
    at = second.WaitForError("cycle 4: ", at);
    ASSERT_NE(at, std::string::npos) << second.Err();
    first.Signal(c.signal);
    const auto firstRun = first.Wait();
    const std::size_t stopped = second.Err().size();

    // The other one writes once the lease has run out, and catches up with the ERP.
    erp.Run("UPDATE ComPedCli SET cantidad = 700 WHERE codped = 1001 AND linped = 1");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1002, 3, 30, 'ARA-08', 8, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1002, 3, 'Tercera')");
    const Tables expected = ReferenceCycle();
    ASSERT_NE(second.WaitForError("added 0 articles, 0 orders, 1 order lines; ", stopped),
              std::string::npos)
        << second.Err();
    second.Signal(SIGTERM);
    const auto secondRun = second.Wait();

    if (c.signal == SIGTERM) {
        EXPECT_EQ(firstRun.exitCode, 0) << firstRun.err;
    }
    for (const auto& line : Lines(firstRun.err)) {
        EXPECT_TRUE(line.starts_with("zovudevoziz: cycle ") && Wrote(line) &&
                    line.ends_with(" on " + NodeAddress(1)))
            << firstRun.err;
    }
    EXPECT_EQ(secondRun.exitCode, 0) << secondRun.err;
    const auto lines = Lines(secondRun.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "zovudevoziz: standby: another synchroniser (" + Holder(firstPid) +
                                 ") is writing to the production database; this one writes "
                                 "nothing and takes over when it stops");
    // Standing by in every cycle until the lease ran out, then writing in every cycle.
    std::size_t offset = lines.front().size() + 1;
    int standbyAfterStop = 0;
    bool took = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_TRUE(line.starts_with("zovudevoziz: cycle ")) << secondRun.err;
        if (!took && line.ends_with(standby)) {
            if (offset >= stopped)
                ++standbyAfterStop;
        } else {
            took = true;
            EXPECT_TRUE(Wrote(line) && line.ends_with(" on " + NodeAddress(2))) << secondRun.err;
        }
        offset += line.size() + 1;
    }
    EXPECT_TRUE(took) << secondRun.err;
    EXPECT_LE(standbyAfterStop, c.standbyCycles) << secondRun.err;
    EXPECT_EQ(QueryNode(3, "select holder from zovudevoziz_lease"),
              std::vector<std::string>{Holder(secondPid)});
    ExpectClusterTables(expected);
}

INSTANTIATE_TEST_SUITE_P(Galera, TakeOverTest,
                         ::testing::Values(StopCase{"Stopped", SIGTERM, 1},
                                           StopCase{"Killed", SIGKILL, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActiveStandbyTest, OfTwoThatTakeTheLeaseAtOnceOneWritesAndTheOtherStandsBy) {
    FirstOrderBook();
    const Tables expected = ReferenceCycle();
    constexpr int kInterval = 1000;

    // Both cycles have written the lease, each on its node, and stand still at their first
    // snapshot row; the first one's commit then reaches the second one's node.
    HoldInsertsInto("pedidospendientes", 0, {1, 2});
    // The first runs on well past the second's last cycle: a program that ends gives up its
    // lease.
    ChildProcess first(ClusterProgram(NodeAddress(1), 4, kInterval));
    const int firstPid = first.Pid();
    WaitUntilHeldOnNode(1);
    ChildProcess second(ClusterProgram(NodeAddress(2), 2, kInterval));
    WaitUntilHeldOnNode(2);
    ReleaseHold(1);
    ASSERT_NE(first.WaitForError("cycle 1: "), std::string::npos) << first.Err();
    ReleaseHold(2);
    const auto firstRun = first.Wait();
    const auto secondRun = second.Wait();

    EXPECT_EQ(firstRun.exitCode, 0) << firstRun.err;
    for (int cycle = 1; cycle <= 4; ++cycle)
        EXPECT_TRUE(Wrote(CycleLine(firstRun.err, cycle))) << firstRun.err;
    // The cycle that lost the race wrote nothing, says no error, and stands by as the next does.
    EXPECT_EQ(secondRun.exitCode, 0) << secondRun.err;
    const std::string holder = Holder(firstPid);
    EXPECT_EQ(secondRun.err,
              "zovudevoziz: standby: another synchroniser (" + holder +
                  ") is writing to the production database; this one writes nothing and takes "
                  "over when it stops\n"
                  "zovudevoziz: cycle 1: 4 pending lines; standby, " +
                  holder +
                  " holds the production database\n"
                  "zovudevoziz: cycle 2: 4 pending lines; standby, " +
                  holder + " holds the production database\n");
    ExpectClusterTables(expected);
}

}  // namespace
}  // namespace zv::test
