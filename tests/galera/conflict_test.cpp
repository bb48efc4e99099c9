// A certification conflict made on purpose: while a cycle's transaction is open on one node,
// another session changes a row that the cycle wrote, on another node, and commits first. The
// cluster rolls the cycle back; the program says so, shows no error and tries again at the next
// tick.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/galera/galera_fixture.h"

namespace zv::test {
namespace {

using app::test::ChildProcess;

// The lines of standard error that are no --verbose cycle line: error records and notices.
std::string OtherLines(const std::string& err) {
    std::istringstream lines(err);
    std::string others;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("zovudevoziz: cycle "))
            others += line + "\n";
    }
    return others;
}

using ConflictTest = GaleraTest;

TEST_F(ConflictTest, ACycleThatLosesToAnotherNodesCommitIsTriedAgainWithoutAnError) {
    FirstOrderBook();
    ReferenceCycle();
    ClusterCycle();
    ChangeOrderBook();
    const Tables expected = ReferenceCycle();

    // The cycle stands still at its article insert, after it rewrote the snapshot line whose
    // quantity changed.
    HoldInsertsInto("articulos", 0, {1});
    ChildProcess program(ClusterProgram(AllNodes(), 2, 200));
    WaitUntilHeldOnNode(1);
    OnNode(2,
           "update pedidospendientes set observaciones = 'changed on galera2' where idped = 1001 "
           "and idlinped = 1");
    ReleaseHold(1);
    const auto run = program.Wait();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("zovudevoziz: cycle 1: rolled back by a conflict with another "
                           "transaction on " +
                           NodeAddress(1) + "; next attempt in 200 ms\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(std::string("zovudevoziz: cycle 2: 6 pending lines, 3 headers; ") +
                           kChangesAdded),
              std::string::npos)
        << run.err;
    EXPECT_EQ(OtherLines(run.err), "");
    // The retried cycle put the line changed on galera2 back as the ERP has it.
    ExpectClusterTables(expected);
}

}  // namespace
}  // namespace zv::test
