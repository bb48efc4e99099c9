#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/production/production_connection.h"
#include "tests/app/child_process.h"
#include "tests/faults/fault_fixture.h"

namespace zv::test {

// The built program against the three-node Galera cluster of the private servers, each test
// ending with the production tables of the cluster compared with those that the same cycles
// leave on the standalone server. The cluster's tables and lease are emptied before each test;
// a node that a test killed is started again after it.
class GaleraTest : public FaultTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // "127.0.0.1:PORT" of node `n` (1 to 3); every node, comma-separated, in order.
    static std::string NodeAddress(int n);
    static std::string AllNodes();

    // The program as SyncTest runs it, with line 1 of its config.ini `hosts`.
    // Each call writes a config.ini of its own, so that programs can run side by side.
    app::test::ChildProcess::Spec ClusterProgram(const std::string& hosts, int cycles,
                                                 int interval);
    // One cycle on the cluster; the test fails unless it ends with status 0.
    app::test::ChildProcess::Result ClusterCycle();

    // One cycle on the standalone server, which keeps the tables that one synchroniser leaves
    // there for the ERP so far: those tables afterwards.
    Tables ReferenceCycle();
    // Fails the test where the cluster's tables differ from `expected`, naming a few rows that
    // only one side has (the tables may hold 50 000 rows). Read through a node that no test
    // kills, once it has applied every commit of the cluster.
    void ExpectClusterTables(const Tables& expected);
    // Returns once every node has applied every commit made so far.
    void Settle();

    // A statement, and the first column of a query's rows, on node `n`.
    void OnNode(int n, const std::string& sql);
    std::vector<std::string> QueryNode(int n, const std::string& sql);
    // What the lease names as its holder, as the synchronisers name themselves.
    static std::string Holder(int pid);

    // A node killed with SIGKILL; TearDown starts it again (it catches up by incremental
    // transfer).
    void KillNode(int n);

    // Each insert into `table` made once the table holds `rows` rows waits for a lock that the
    // test holds on each node of `nodes` (named locks are a node's own), as long as it holds it
    // there. Released by ReleaseHold, or by the node's death.
    void HoldInsertsInto(const std::string& table, int rows, std::initializer_list<int> nodes);
    // Returns once a statement on node `n` waits for the test's lock.
    void WaitUntilHeldOnNode(int n);
    void ReleaseHold(int n);

  private:
    ProductionConnection& Node(int n);
    // Drops a lease that a program of an earlier test left.
    void EndLease();
    void DropClusterHold();

    std::map<int, std::unique_ptr<ProductionConnection>> nodes_;
    bool ready_ = false;  // the cluster's settings are there
    int configs_ = 0;
};

// The --verbose line of cycle `number` in `err`, without "zovudevoziz: cycle N: "; empty when
// there is none.
std::string CycleLine(const std::string& err, int number);
// Whether a cycle line is that of a cycle that wrote (not standby, not rolled back, not failed).
bool Wrote(const std::string& line);

// What ChangeOrderBook gives a cycle to add.
inline constexpr const char* kChangesAdded = "added 1 articles, 1 orders, 3 order lines";

}  // namespace zv::test
