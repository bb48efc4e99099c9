// The production server unreachable when the program starts: the start-up error is reported, the
// program keeps running, and once the server is back the first cycle with work opens the
// connection with the configured settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/app/child_process.h"
#include "tests/faults/fault_fixture.h"

namespace zv::test {
namespace {

class ProductionStartTest : public FaultTest {};

TEST_F(ProductionStartTest, ALaterCycleConnectsOnceTheServerIsBack) {
    KillServer("mariadb");
    app::test::ChildProcess program(Program(400, 50));
    std::size_t at = program.WaitForError("\n");
    ASSERT_NE(at, std::string::npos);
    // Refused, or cut off while the killed server is still going away.
    EXPECT_EQ(program.Err().rfind("zovudevoziz: SQL Error: ", 0), 0u) << program.Err();
    // The ERP connection string was set all the same: cycles read the ERP, find nothing to do
    // and leave the timer on.
    at = program.WaitForError("cycle 1: 0 pending lines", at);
    ASSERT_NE(at, std::string::npos) << program.Err();

    ReviveServers();
    Reconnect();
    FirstOrderBook();
    at = program.WaitForError(": 4 pending lines", at);
    ASSERT_NE(at, std::string::npos) << program.Err();
    program.Signal(SIGTERM);
    const auto run = program.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("timer off"), std::string::npos) << run.err;

    // The same as a program that found the server at start.
    const Tables recovered = AllTables();
    for (const auto& [table, rows] : recovered)
        Production("delete from " + table);
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    EXPECT_EQ(AllTables(), recovered);
    EXPECT_EQ(recovered.at("lineaspedidos").size(), 4u);
}

}  // namespace
}  // namespace zv::test
