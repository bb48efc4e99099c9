/*
 * Runs the built program against the cluster and judges the tables it leaves by those of a
 * standalone server. Node opens one session per node on first use and keeps it in nodes_, where
 * statements, reads and named locks share it, so losing a session also ends its locks. A test
 * fills the ERP, takes its reference with ReferenceCycle, runs cycles through ClusterProgram and
 * ends in ExpectClusterTables. To stop a cycle midway it calls HoldInsertsInto before the program
 * starts, then WaitUntilHeldOnNode, then ReleaseHold or KillNode.
 */
#include "tests/galera/galera_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sync/production_tables.h"
#include "tests/db/production_fixture.h"
#include "tests/support/servers.h"

namespace zv::test {

namespace {

constexpr const char* kHold = "zv_galera_hold";  // the trigger and the named lock it waits for
// The node that the tests read and reset through; the tests kill the others.
constexpr int kQuietNode = 3;

}  // namespace

// The colon after the number keeps cycle 1 from matching cycle 10. From "zovudevoziz: cycle 2:
// failed" and number 2 it returns "failed".
std::string CycleLine(const std::string& err, int number) {
    const std::string start = "zovudevoziz: cycle " + std::to_string(number) + ": ";
    const auto at = err.find(start);
    if (at == std::string::npos)
        return {};
    const auto from = at + start.size();
    // On a last line without a newline, find gives npos, and the huge count makes substr take the
    // rest of the text.
    return err.substr(from, err.find('\n', from) - from);
}

// Both parts must be there: "failed; next attempt in 200 ms" has neither, as its "ms" is not
// followed by " on ".
bool Wrote(const std::string& line) {
    return line.find(" pending lines, ") != std::string::npos &&
           line.find(" ms on ") != std::string::npos;
}

void GaleraTest::SetUp() {
    // Without the cluster every test here fails, and before the servers are touched: the
    // scripts would otherwise start servers in a directory of their own choosing.
    for (const char* name :
         {"ZV_SERVERS_DIR", "ZV_GALERA_HOSTS", "ZV_GALERA_PORT_1", "ZV_GALERA_PORT_2",
          "ZV_GALERA_PORT_3", "ZV_GALERA_USER", "ZV_GALERA_PASSWORD"}) {
        if (std::getenv(name) == nullptr) {
            throw std::runtime_error(std::string(name) +
                                     " is not set: start the private servers with the Galera "
                                     "cluster, scripts/servers start --galera, and source the "
                                     "file it names, or run scripts/test");
        }
    }
    // Set before the base SetUp because GoogleTest calls TearDown even after SetUp throws: from
    // here on there may be servers to restore, while a throw above leaves nothing to undo.
    ready_ = true;
    FaultTest::SetUp();
    DropClusterHold();
    for (const std::string_view table : kCycleTables)
        OnNode(kQuietNode, "delete from " + std::string(table));
    OnNode(kQuietNode, "delete from lineaspedidostmp");
    EndLease();
    // A cycle on a node that has not yet applied the deletes would lose to them.
    Settle();
}

void GaleraTest::TearDown() {
    if (!ready_)
        return;
    // The sessions go first, and their named locks with them; DropClusterHold below then opens a
    // new one to kQuietNode.
    nodes_.clear();
    // Brings back whatever node the test killed, and its own servers.
    FaultTest::TearDown();
    DropClusterHold();
}

std::string GaleraTest::NodeAddress(int n) {
    const std::string port = "ZV_GALERA_PORT_" + std::to_string(n);
    return "127.0.0.1:" + ServerSetting(port.c_str());
}

std::string GaleraTest::AllNodes() {
    return ServerSetting("ZV_GALERA_HOSTS");
}

app::test::ChildProcess::Spec GaleraTest::ClusterProgram(const std::string& hosts, int cycles,
                                                         int interval) {
    const auto path = dir / ("cluster" + std::to_string(++configs_) + ".ini");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << hosts << "\r\n"
        << ServerSetting("ZV_GALERA_USER") << "\r\n"
        << ServerSetting("ZV_GALERA_PASSWORD") << "\r\n"
        << "\r\n"
        << ErpLine() << "\r\n";
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto spec = Program(cycles, interval);
    // Puts the new file in place of the value after --config. The bound i + 1 < size keeps args[i
    // + 1] in range.
    for (std::size_t i = 0; i + 1 < spec.args.size(); ++i) {
        if (spec.args[i] == "--config")
            spec.args[i + 1] = path.string();
    }
    return spec;
}

// Exit status 0 is not enough: the cycle's line must also say that it wrote.
app::test::ChildProcess::Result GaleraTest::ClusterCycle() {
    auto run = app::test::Run(ClusterProgram(AllNodes(), 1, 20));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Wrote(CycleLine(run.err, 1))) << run.err;
    return run;
}

// Each call runs a real cycle, so the standalone tables move on with the ERP; call it after the
// ERP change whose result is expected.
FaultTest::Tables GaleraTest::ReferenceCycle() {
    const auto run = RunCycles(1);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Tables tables;
    for (const std::string_view table : kCycleTables)
        tables[std::string(table)] = Table(std::string(table));
    return tables;
}

void GaleraTest::ExpectClusterTables(const Tables& expected) {
    for (const auto& [table, rows] : expected) {
        const auto have = TableText(Node(kQuietNode), table);
        if (have == rows)
            continue;
        std::vector<std::string> missing;
        std::vector<std::string> extra;
        // set_difference needs both lists sorted alike, and it counts repeats: a, a, b expected
        // against a, b, c gives one a missing and one c extra.
        std::ranges::set_difference(rows, have, std::back_inserter(missing));
        std::ranges::set_difference(have, rows, std::back_inserter(extra));
        auto some = [](const std::vector<std::string>& lines) {
            std::string text;
            for (std::size_t i = 0; i < lines.size() && i < 5; ++i)
                text += "\n    " + lines[i];
            return text;
        };
        ADD_FAILURE() << table << " on the cluster holds " << have.size() << " rows, "
                      << rows.size() << " expected; " << missing.size() << " missing"
                      << some(missing) << "\n  and " << extra.size() << " more" << some(extra);
    }
}

// The wait comes from the wsrep_sync_wait that Node sets; it covers the whole node, not one table,
// so the rows read do not matter.
void GaleraTest::Settle() {
    for (int n = 1; n <= 3; ++n)
        QueryNode(n, "select 1 from zovudevoziz_lease limit 1");
}

ProductionConnection& GaleraTest::Node(int n) {
    auto& connection = nodes_[n];
    if (!connection) {
        connection = ServerConnection(ServerSetting("ZV_GALERA_PASSWORD"));
        connection->Hosts(NodeAddress(n));
        connection->User(ServerSetting("ZV_GALERA_USER"));
    }
    // The setting lasts only as long as its session, so it is made again after a lost connection,
    // not just on first use.
    if (!connection->Connected()) {
        // A read waits until the node has applied what the cluster committed before it.
        RunStatement(*connection, "set session wsrep_sync_wait = 1");
    }
    return *connection;
}

void GaleraTest::OnNode(int n, const std::string& sql) {
    RunStatement(Node(n), sql);
}

std::vector<std::string> GaleraTest::QueryNode(int n, const std::string& sql) {
    return FirstColumn(Node(n), sql, "");
}

void GaleraTest::EndLease() {
    OnNode(kQuietNode, "delete from zovudevoziz_lease");
}

std::string GaleraTest::Holder(int pid) {
    // Zeroed and filled to one byte less than its size, so that a truncated name still ends in a
    // null.
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(host) + " pid " + std::to_string(pid);
}

void GaleraTest::KillNode(int n) {
    // The test's session keeps its locks until the node dies with them.
    ServersCommand({"kill", "galera" + std::to_string(n)});
    // The next Node(n) then builds a new connection instead of reusing the dead one.
    nodes_.erase(n);
}

void GaleraTest::HoldInsertsInto(const std::string& table, int rows,
                                 std::initializer_list<int> nodes) {
    // The locks are taken before the trigger exists, so no insert can find them free. A timeout of
    // 0 gives "0" at once if another session has the lock; the assertion then leaves this function
    // before the trigger is made, but does not end the calling test.
    for (int n : nodes) {
        ASSERT_EQ(QueryNode(n, std::string("select cast(get_lock('") + kHold + "', 0) as char)"),
                  std::vector<std::string>{"1"});
    }
    // A trigger is the cluster's, but fires only where the insert runs, and waits there.
    OnNode(kQuietNode, HoldTrigger(kHold, table, rows));
}

void GaleraTest::WaitUntilHeldOnNode(int n) {
    ASSERT_TRUE(WaitForHeldStatement(Node(n)))
        << "no insert ever waited for the held lock on galera" << n;
}

// Only the session that took a named lock can release it, so this relies on Node(n) still being
// the one HoldInsertsInto used. The trigger stays until DropClusterHold.
void GaleraTest::ReleaseHold(int n) {
    QueryNode(n, std::string("select cast(release_lock('") + kHold + "') as char)");
}

// "If exists" lets SetUp and TearDown call this for tests that held nothing.
void GaleraTest::DropClusterHold() {
    OnNode(kQuietNode, std::string("drop trigger if exists ") + kHold);
}

}  // namespace zv::test
