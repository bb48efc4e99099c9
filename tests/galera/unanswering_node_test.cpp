// Nodes that stop answering without going away: frozen (SIGSTOP) under the active synchroniser
// or before it starts, and cut off from the other two (its group traffic isolated), where it
// refuses statements with 1047. The synchroniser leaves each within its deadlines and writes
// through another node; the cluster ends with the tables that the same cycles leave on a
// standalone server.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/error.h"
#include "tests/galera/galera_fixture.h"

namespace zv::test {
namespace {

using app::test::ChildProcess;

// Above the 5-6 s in which the other nodes evict a silent one, so that a commit on them that
// waits for the eviction is not cut short.
constexpr int kReadTimeout = 10;

class UnansweringNodeTest : public GaleraTest {
  protected:
    void TearDown() override {
        // A test that failed half-way must not leave the node cut off for the next.
        if (isolated_)
            Isolate(false);
        GaleraTest::TearDown();
    }

    // Node 1 cut off from the others, or joined to them again: its group traffic is isolated
    // while its clients still reach it.
    void Isolate(bool on) {
        OnNode(1, std::string("set global wsrep_provider_options = 'gmcast.isolate=") +
                      (on ? "1'" : "0'"));
        isolated_ = on;
        // Cut off, the node's status cannot be read while a statement of the program waits
        // there for the cluster; the program finds out by itself.
        if (!on)
            WaitForStatus(1, "WSREP_LOCAL_STATE_COMMENT", "Synced");
    }

    ChildProcess::Spec Program(const std::string& hosts, int cycles, int interval) {
        ChildProcess::Spec spec = ClusterProgram(hosts, cycles, interval);
        spec.args.push_back("--mysql-connect-timeout=2");
        spec.args.push_back("--mysql-timeout=" + std::to_string(kReadTimeout));
        return spec;
    }

    std::string Status(int n, const std::string& variable) {
        const auto rows = QueryNode(n,
                                    "select variable_value from information_schema.global_status "
                                    "where variable_name = '" +
                                        variable + "'");
        return rows.empty() ? std::string() : rows.front();
    }

    // Waits, at most two minutes, until node `n` shows `value` for status `variable`.
    void WaitForStatus(int n, const std::string& variable, const std::string& value) {
        std::string last;
        for (int i = 0; i < 1200; ++i) {
            try {
                last = Status(n, variable);
                if (last == value)
                    return;
            } catch (const Error& e) {
                // A node that is still rejoining may refuse the connect.
                last = e.what();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "galera" << n << " never showed " << variable << " = " << value << ": " << last;
    }

    // The cycle line of `err` that added the changes of ChangeOrderBook; empty when none did.
    static std::string ChangesLine(const std::string& err) {
        for (int cycle = 1; cycle < 20; ++cycle) {
            const std::string line = CycleLine(err, cycle);
            if (line.find(kChangesAdded) != std::string::npos)
                return line;
        }
        return {};
    }

    static bool OnNodeTwoOrThree(const std::string& line) {
        return line.ends_with(" on " + NodeAddress(2)) || line.ends_with(" on " + NodeAddress(3));
    }

  private:
    bool isolated_ = false;
};

TEST_F(UnansweringNodeTest, TheNodeUnderTheActiveSynchroniserFrozen) {
    FirstOrderBook();
    ReferenceCycle();

    ChildProcess program(Program(AllNodes(), 5, 1000));
    ASSERT_NE(program.WaitForError("cycle 1: 4 pending lines"), std::string::npos) << program.Err();
    auto frozen = std::make_unique<FrozenServer>("galera1");
    ChangeOrderBook();
    const Tables expected = ReferenceCycle();
    const auto run = program.Wait();
    frozen.reset();
    WaitForStatus(1, "WSREP_LOCAL_STATE_COMMENT", "Synced");

    EXPECT_TRUE(CycleLine(run.err, 1).ends_with(" on " + NodeAddress(1))) << run.err;
    // The next cycle's first statement on the frozen node ends at the read time-out; the
    // session, found lost before the cycle wrote anything, is opened on the next node and the
    // cycle goes on there. Every cycle wrote.
    const std::string second = CycleLine(run.err, 2);
    EXPECT_NE(second.find(kChangesAdded), std::string::npos) << run.err;
    EXPECT_TRUE(OnNodeTwoOrThree(second)) << run.err;
    for (int cycle = 1; cycle <= 5; ++cycle)
        EXPECT_TRUE(Wrote(CycleLine(run.err, cycle))) << run.err;
    ExpectClusterTables(expected);
}

TEST_F(UnansweringNodeTest, AProgramStartedWhileTheFirstNodeIsFrozenWritesThroughAnother) {
    FirstOrderBook();
    const Tables expected = ReferenceCycle();

    auto frozen = std::make_unique<FrozenServer>("galera1");
    const auto run = app::test::Run(Program(AllNodes(), 3, 200));
    frozen.reset();
    WaitForStatus(1, "WSREP_LOCAL_STATE_COMMENT", "Synced");

    // Each connect leaves galera1 at its connect time-out for the next node of line 1.
    for (int cycle = 1; cycle <= 3; ++cycle) {
        const std::string line = CycleLine(run.err, cycle);
        EXPECT_TRUE(line.starts_with("failed") || OnNodeTwoOrThree(line)) << run.err;
    }
    EXPECT_TRUE(Wrote(CycleLine(run.err, 3))) << run.err;
    ExpectClusterTables(expected);
}

TEST_F(UnansweringNodeTest, ANodeCutOffFromTheOthersRefusesAndIsLeft) {
    FirstOrderBook();
    ReferenceCycle();

    ChildProcess program(Program(AllNodes(), 5, 1000));
    ASSERT_NE(program.WaitForError("cycle 1: 4 pending lines"), std::string::npos) << program.Err();
    // Its clients still reach it; the other two no longer hear it and go on as the cluster.
    // What the next cycle commits there cannot reach the others.
    Isolate(true);
    ChangeOrderBook();
    const Tables expected = ReferenceCycle();
    const auto run = program.Wait();
    Isolate(false);

    // Refused there (a commit that was under way when the cut came, with the provider's own
    // text: "Not connected to Primary Component"), which tells a node that cannot take
    // statements: the very next cycle goes to another node, which takes the changes.
    EXPECT_NE(CycleLine(run.err, 2).find("cannot take statements now"), std::string::npos)
        << run.err;
    EXPECT_TRUE(OnNodeTwoOrThree(CycleLine(run.err, 3))) << run.err;
    EXPECT_TRUE(OnNodeTwoOrThree(ChangesLine(run.err))) << run.err;
    EXPECT_TRUE(Wrote(CycleLine(run.err, 5))) << run.err;
    EXPECT_TRUE(OnNodeTwoOrThree(CycleLine(run.err, 5))) << run.err;
    ExpectClusterTables(expected);
}

}  // namespace
}  // namespace zv::test
