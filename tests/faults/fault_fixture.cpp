/*
 * Lets tests break servers at a chosen moment and put things right afterwards. Servers are killed,
 * frozen and revived through the scripts/servers command, while a trigger that waits for a named
 * lock stops an insert midway, so that a fault can strike inside a copy. A test takes the hold,
 * starts the program, waits until an insert is held, does its damage and then drops the hold.
 * SetUp and TearDown both revive the servers and clear the hold, so one test's faults don't reach
 * the next.
 */
#include "tests/faults/fault_fixture.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/app/child_process.h"
#include "tests/db/production_fixture.h"
#include "tests/support/servers.h"

namespace zv::test {

namespace {

const char* const kTables[] = {"pedidospendientes", "pedidostmp",    "articulos",
                               "pedidos",           "lineaspedidos", "lineaspedidostmp"};
constexpr const char* kHold = "zv_fault_hold";  // the trigger and the named lock it waits for

}  // namespace

// Needs at least one argument, since the messages use args.front(). A failed ASSERT returns from
// this function only, so callers carry on unless they check for the failure themselves.
void ServersCommand(const std::vector<std::string>& args) {
    app::test::ChildProcess::Spec spec;
    spec.executable = SourceDir() + "/scripts/servers";
    spec.args = args;
    const auto run = app::test::Run(spec);
    ASSERT_EQ(run.exitCode, 0) << "scripts/servers " << args.front() << ": " << run.err;
    // What the script had to do (a server started again, a cluster made anew) goes with the
    // test's output, where a later failure may need it.
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("already running") == std::string::npos)
            std::cerr << "scripts/servers " << args.front() << ": " << line << '\n';
    }
}

void KillServer(const std::string& server) {
    ServersCommand({"kill", server});
}

void ReviveServers() {
    ServersCommand({"start"});
}

FrozenServer::FrozenServer(std::string name) : name_(std::move(name)) {
    ServersCommand({"freeze", name_});
    frozen_ = true;
}

FrozenServer::~FrozenServer() {
    Thaw();
}

// The flag makes a second call do nothing, so a test may thaw early and still leave the destructor
// to run.
void FrozenServer::Thaw() {
    if (frozen_)
        ServersCommand({"thaw", name_});
    frozen_ = false;
}

void FaultTest::SetUp() {
    // A test that failed half-way may have left a server dead.
    ReviveServers();
    SyncTest::SetUp();
    DropHold();
}

void FaultTest::TearDown() {
    ReviveServers();
    // The old session may have died with a killed server. Closing it also frees a named lock it
    // still held, as such locks end with their session.
    Reconnect();
    DropHold();
    for (const char* table : kTables)
        Production(std::string("drop table if exists zv_saved_") + table);
    SyncTest::TearDown();
}

FaultTest::Tables FaultTest::AllTables() {
    Tables tables;
    for (const char* table : kTables)
        tables[table] = Table(table);
    return tables;
}

void FaultTest::SaveProduction() {
    for (const std::string table : kTables) {
        // Dropping the old copy first lets a test save more than once.
        Production("drop table if exists zv_saved_" + table);
        Production("create table zv_saved_" + table + " as select * from " + table);
    }
}

// Needs an earlier SaveProduction. Rows are replaced inside the existing tables, because a table
// made by "create table as select" lacks the indexes of its source.
void FaultTest::RestoreProduction() {
    for (const std::string table : kTables) {
        Production("delete from " + table);
        Production("insert into " + table + " select * from zv_saved_" + table);
    }
}

// The count is taken before each row goes in: with rows = 2 the first two inserts see 0 and 1 and
// pass, and the third sees 2 and waits up to 3600 seconds for the lock. With rows = 0 the first
// insert already waits. The result goes into a user variable because a trigger may not return a
// result set.
std::string HoldTrigger(const std::string& lock, const std::string& table, int rows) {
    return "create trigger " + lock + " before insert on " + table +
           " for each row set @zv_held = if((select count(*) from " + table +
           ") >= " + std::to_string(rows) + ", get_lock('" + lock + "', 3600), 0)";
}

bool WaitForHeldStatement(ProductionConnection& server) {
    // Bounded only so that a program that never gets there fails the test instead of hanging.
    for (int i = 0; i < 6000; ++i) {
        // "User lock" is the state of a session waiting in get_lock. The query doesn't look at the
        // lock's name, so a wait for any named lock counts.
        if (FirstColumn(server,
                        "select cast(count(*) as char) from information_schema.processlist "
                        "where state = 'User lock'",
                        "") != std::vector<std::string>{"0"}) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The lock is taken before the trigger exists; the other way round, an insert could get the free
// lock itself and run on. The zero timeout makes a lock held elsewhere fail the test at once. It
// belongs to the fixture's session, so Reconnect would let it go.
void FaultTest::HoldInsertsInto(const std::string& table, int rows) {
    ASSERT_EQ(Query(std::string("select cast(get_lock('") + kHold + "', 0) as char)"),
              std::vector<std::string>{"1"});
    Production(HoldTrigger(kHold, table, rows));
}

void FaultTest::WaitUntilHeld() {
    ASSERT_TRUE(WaitForHeldStatement(ProductionSession()))
        << "no insert ever waited for the held lock";
}

// Also fine with no hold in place: the result of release_lock is ignored and the trigger is
// dropped only if it exists.
void FaultTest::DropHold() {
    // The lock first: a held insert keeps the table's metadata lock that the drop waits for.
    Query(std::string("select cast(release_lock('") + kHold + "') as char)");
    Production(std::string("drop trigger if exists ") + kHold);
}

// Adds a third line to 1001, which makes four pending lines in all, and an article, CLA-20, that
// no line names yet.
void FaultTest::FirstOrderBook() {
    SeedOrderBook();
    erp.Run("INSERT INTO articulos VALUES ('E1', 'CLA-20', 'Clavo 20')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 3, 30, 'ARA-08', 12, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 3, 'Sueltas')");
}

void FaultTest::ChangeOrderBook() {
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 1003, '2026-12-03', '2026-12-22', "
        "'Ferretería Sur', 'Avda. 3', '41001', 'Sevilla', '41', 'Nuevo')");
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1003, 1, 10, 'CLA-20', 1000, 0, 0), "
        "('E1', 'A', 2026, 1003, 2, 20, 'TOR-M8', 40, 0, 0), "
        "('E1', 'A', 2026, 1002, 2, 20, 'CLA-20', 3, 0, 0)");
    erp.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1003, 1, 'Granel'), "
        "('E1', 'A', 2026, 1003, 2, NULL), ('E1', 'A', 2026, 1002, 2, 'Añadida')");
    erp.Run("UPDATE ComPedCli SET servidos = 100 WHERE codped = 1001 AND linped = 2");
    // This line was pending before and stays so, with only its quantity changed from 500 to 600.
    erp.Run("UPDATE ComPedCli SET cantidad = 600 WHERE codped = 1001 AND linped = 1");
    erp.Run("UPDATE articulos SET desart = 'Tornillo M8x40' WHERE codart = 'TOR-M8'");
    erp.Run("UPDATE cabpedcli SET nomcli = 'Talleres Muñoz S.L.' WHERE codped = 1001");
}

}  // namespace zv::test
