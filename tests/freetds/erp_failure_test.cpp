// What SQL Server refuses or breaks off, as FreeTDS reports it to the built program: the
// message the cycle stops with, the exit status, no password in any text, and nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/freetds/freetds_fixture.h"
#include "tests/support/servers.h"

namespace zv::test {
namespace {

using Rows = std::vector<std::string>;

class ErpFailureTest : public FreeTdsTest {
  protected:
    void SetUp() override {
        FreeTdsTest::SetUp();
        SeedOrderBook();
    }

    // One cycle that fails with the driver's `messages` (the server's, in the driver's order,
    // on one line as a headless program writes them); no password shows and nothing is written.
    void ExpectFailedCycle(const std::vector<std::string>& messages) {
        auto run = RunCycles(1);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        std::string expected = "zovudevoziz:";
        for (const auto& message : messages) {
            expected += " [FreeTDS][SQL Server]";
            expected += message;
        }
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(ServerSetting("ZV_TDS_PASSWORD")), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("wrong-secret"), std::string::npos) << run.err;
        EXPECT_EQ(Written(), Rows{});
    }
};

TEST_F(ErpFailureTest, AWrongPasswordIsALoginFailure) {
    WriteConfig(AdoConnectionString(erp.Name(), "wrong-secret"));
    ExpectFailedCycle(
        {"Login failed for user '" + erp.Name() + "'", "Unable to connect to data source"});
}

TEST_F(ErpFailureTest, AnUnknownDatabaseIsALoginFailure) {
    std::string line = erp.AdoConnectionString();
    line.replace(line.find("Initial Catalog=NEGOCIO"), 23, "Initial Catalog=NEGOCIO_OLD");
    WriteConfig(line);
    // FreeTDS puts the login failure before the reason SQL Server sent ahead of it.
    ExpectFailedCycle({"Login failed for user '" + erp.Name() + "'",
                       "Cannot open database \"NEGOCIO_OLD\" requested by the login. The login "
                       "failed",
                       "Unable to connect to data source"});
}

TEST_F(ErpFailureTest, AnUnknownTableIsAnInvalidObjectName) {
    erp.Run("ALTER TABLE LinPedCli RENAME TO linpedcli_away");
    ExpectFailedCycle({"Invalid object name 'linpedcli'"});
}

TEST_F(ErpFailureTest, AnErrorAfterSomeRowsEndsTheCycle) {
    // The headers come in order number order; the last one's date is before datetime's first
    // day, so SQL Server sends the other headers and then the error.
    SqlServerType("cabpedcli", "fecped", "datetime");
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 2000, '1700-01-01', '2026-12-20', "
        "'Antiguo', '', '', '', '', '')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 2000, 1, 10, 'TOR-M8', 1, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 2000, 1, '')");
    ExpectFailedCycle(
        {"The conversion of a datetime2 data type to a datetime data type resulted "
         "in an out-of-range value"});
}

TEST_F(ErpFailureTest, AConnectionClosedInTheMiddleOfAResultIsOpenedAgain) {
    // The TDS server closes the session after one row of any result while this table exists.
    erp.Run("CREATE TABLE tds_close_after (rows int)");
    erp.Run("INSERT INTO tds_close_after VALUES (1)");
    app::test::ChildProcess program(Program(3, 300));
    const std::string first = program.WaitForErrorLine();
    // Read while the table still breaks every cycle.
    const std::vector<std::string> empty = Written();
    erp.Run("DROP TABLE tds_close_after");
    auto run = program.Wait();

    EXPECT_NE(first.find("zovudevoziz: [FreeTDS][SQL Server]"), std::string::npos) << first;
    EXPECT_EQ(empty, Rows{});
    // A later cycle logs in again and copies everything.
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(Table("lineaspedidos").size(), 3u) << run.err;
    EXPECT_EQ(Table("pedidos").size(), 2u) << run.err;
}

}  // namespace
}  // namespace zv::test
