// The ERP connection when its server goes away: the failing statement reports the driver's
// error and closes the connection, and the next Open connects again with the same settings.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "db/erp/erp_connection.h"
#include "db/erp/erp_reader.h"
#include "db/text.h"
#include "platform/error.h"
#include "tests/app/child_process.h"
#include "tests/db/erp_fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/thrown.h"

namespace zv::test {
namespace {

constexpr ErpQueryText kSession{"session", "SELECT CAST(pg_backend_pid() AS varchar(20)) AS pid"};
constexpr ErpField kPid[] = {{"pid", Kind::String}};

// Keeps the text of the first column of the last row.
class LastText : public ErpRowSink {
  public:
    void Row(std::span<const Value> values) override {
        text = Utf8FromUtf16(std::get<std::u16string>(values[0]));
    }
    void Restart() override { text.clear(); }
    std::string text;
};

class ErpSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ReviveServers();
        erp.ConnectionString(schema.ConnectionString());
    }
    void TearDown() override { ReviveServers(); }

    // The server process behind the program's session; opening the query opens the connection.
    std::string Session() {
        LastText sink;
        ReadErpQuery(erp, kSession, kPid, sink);
        return sink.text;
    }
    std::string OpenError() {
        LastText sink;
        return ThrownText<Error>([&] { ReadErpQuery(erp, kSession, kPid, sink); });
    }

    ErpSchema schema;
    ErpConnection erp{"FreeTDS", test::kErpDeadlines};
};

TEST_F(ErpSessionTest, AnEndedSessionClosesTheConnectionAndTheNextOpenConnectsAgain) {
    const std::string first = Session();
    schema.Run("SELECT pg_terminate_backend(" + first + ")");

    const std::string error = OpenError();
    EXPECT_NE(error.find("terminating connection"), std::string::npos) << error;
    EXPECT_FALSE(erp.Connected());
    const std::string second = Session();
    EXPECT_NE(second, first);
}

TEST_F(ErpSessionTest, AStatementTheServerRefusesKeepsTheConnection) {
    const std::string first = Session();
    LastText sink;
    EXPECT_THROW(ReadErpQuery(erp, {"missing", "SELECT * FROM no_such_table"}, kPid, sink), Error);
    EXPECT_TRUE(erp.Connected());
    EXPECT_EQ(Session(), first);
}

TEST_F(ErpSessionTest, TheFirstOpenAfterTheServerIsBackSucceeds) {
    Session();
    KillServer("erp");
    EXPECT_FALSE(OpenError().empty());
    EXPECT_FALSE(erp.Connected());
    // While the server is away each Open tries to connect and fails with the driver's text.
    EXPECT_NE(OpenError().find("Connection refused"), std::string::npos);
    ReviveServers();
    EXPECT_NO_THROW(Session());
    EXPECT_TRUE(erp.Connected());
}

// The program as a whole: the ERP server killed while it runs.
class ErpOutageTest : public FaultTest {};

TEST_F(ErpOutageTest, CyclesFailWithTheTimerOnAndRecoverWithoutARestart) {
    FirstOrderBook();
    // A long budget of cycles that is never used up unless the program stops recovering.
    app::test::ChildProcess program(Program(400, 50));
    std::size_t at = program.WaitForError("cycle 1: 4 pending lines");
    ASSERT_NE(at, std::string::npos) << program.Err();
    const Tables expected = AllTables();

    // Cycles that find nothing pending stop before writing, so the server dies between reads
    // of the lines query and never in the middle of a copy (which would stop the timer).
    erp.Run("UPDATE ComPedCli SET servidos = cantidad");
    at = program.WaitForError(": 0 pending lines", at);
    ASSERT_NE(at, std::string::npos) << program.Err();
    KillServer("erp");
    at = program.WaitForError(": failed; next attempt in ", at);
    ASSERT_NE(at, std::string::npos) << program.Err();
    for (const auto& [table, rows] : expected)
        Production("delete from " + table);

    ReviveServers();
    // The fixture's own ERP session died with the server; a fresh one puts the lines back.
    ErpConnection admin("FreeTDS", test::kErpDeadlines);
    admin.ConnectionString(erp.ConnectionString());
    admin.Open();
    admin.NewStatement().ExecDirect("UPDATE ComPedCli SET servidos = 0 WHERE codped <> 990");
    admin.NewStatement().ExecDirect(
        "UPDATE ComPedCli SET servidos = 50 WHERE codped = 1001 AND linped = 2");
    at = program.WaitForError(": 4 pending lines", at);
    ASSERT_NE(at, std::string::npos) << program.Err();
    program.Signal(SIGTERM);
    const auto run = program.Wait();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("timer off"), std::string::npos) << run.err;
    EXPECT_EQ(AllTables(), expected);
}

}  // namespace
}  // namespace zv::test
