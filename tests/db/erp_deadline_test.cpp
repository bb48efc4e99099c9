// The ERP link's deadlines against servers that stop answering (SIGSTOP): a login ends at the
// login time-out and a statement at the command time-out, both as a lost link that closes the
// connection, through FreeTDS (ADO and ODBC strings alike) and psqlODBC; and a switch to
// NEGOCIO that fails leaves no connection open on another database.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/erp/erp_connection.h"
#include "db/erp/erp_reader.h"
#include "platform/error.h"
#include "tests/db/erp_fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/deadline.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

constexpr std::chrono::seconds kLogin{2};
constexpr std::chrono::seconds kCommand{3};

std::string Ado() {
    return test::AdoConnectionString("dbo", test::ServerSetting("ZV_TDS_PASSWORD"));
}

// The same login as an ODBC string for FreeTDS naming no protocol version.
std::string FreeTdsOdbc() {
    return "Driver={FreeTDS};Server=" + test::ServerSetting("ZV_TDS_HOST") + "," +
           test::ServerSetting("ZV_TDS_PORT") +
           ";Database=NEGOCIO;UID=dbo;PWD=" + test::ServerSetting("ZV_TDS_PASSWORD");
}

std::string StandIn() {
    return test::ErpConnectionString();
}

struct Link {
    const char* name;
    std::string (*connectionString)();
    const char* server;  // the one that freezes
    bool namesTimeOut;   // the driver reports the time-out as such (HYT00)
};

class ErpLoginDeadlineTest : public ::testing::TestWithParam<Link> {};

TEST_P(ErpLoginDeadlineTest, ALoginToAFrozenServerEndsAtTheLoginTimeOut) {
    const Link& link = GetParam();
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    erp.LoginTimeout(kLogin);
    erp.ConnectionString(link.connectionString());
    test::FrozenServer frozen(link.server);
    std::optional<Error> error;
    const double taken =
        test::SecondsTaken([&] { error = test::Thrown<Error>([&] { erp.Open(); }); });
    ASSERT_TRUE(error);
    test::ExpectEndedByDeadline(taken, kLogin);
    EXPECT_TRUE(error->LinkLost()) << error->what();
    EXPECT_FALSE(erp.Connected());
    if (link.namesTimeOut) {
        EXPECT_NE(std::string(error->what())
                      .find("The ERP server did not answer within the 2 s login time-out"),
                  std::string::npos)
            << error->what();
    }

    frozen.Thaw();
    EXPECT_NO_THROW(erp.Open()) << "the next try logs in";
}

INSTANTIATE_TEST_SUITE_P(Drivers, ErpLoginDeadlineTest,
                         ::testing::Values(Link{"FreeTdsAdo", Ado, "tds", true},
                                           Link{"FreeTdsOdbc", FreeTdsOdbc, "tds", true},
                                           Link{"StandIn", StandIn, "postgres", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Discard : ErpRowSink {
    void Row(std::span<const Value>) override { ++rows; }
    void Restart() override { rows = 0; }
    std::size_t rows = 0;
};

constexpr ErpQueryText kQuery{"sqlprueba", "SELECT 1 AS uno"};
constexpr ErpField kFields[] = {{"uno", Kind::Integer}};

class ErpCommandDeadlineTest : public ::testing::TestWithParam<Link> {};

// psqlODBC's query time-out is the server's statement_timeout, which a frozen server never
// applies: only FreeTDS bounds a statement on its own side.
TEST_P(ErpCommandDeadlineTest, AStatementToAFrozenServerEndsAtTheCommandTimeOut) {
    const Link& link = GetParam();
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    erp.CommandTimeout(kCommand);
    erp.ConnectionString(link.connectionString());
    Discard sink;
    ASSERT_EQ(ReadErpQuery(erp, kQuery, kFields, sink), 1u);

    test::FrozenServer frozen(link.server);
    std::optional<Error> error;
    const double taken = test::SecondsTaken(
        [&] { error = test::Thrown<Error>([&] { ReadErpQuery(erp, kQuery, kFields, sink); }); });
    ASSERT_TRUE(error);
    // At the time-out FreeTDS asks the server to cancel the statement, and waits as long again
    // for the answer, as SQL Server's own clients do; only then does it give the link up.
    test::ExpectEndedByDeadline(taken, 2 * kCommand);
    EXPECT_TRUE(error->LinkLost()) << error->what();
    EXPECT_NE(std::string(error->what())
                  .find("The ERP server did not answer within the 3 s command time-out"),
              std::string::npos)
        << error->what();
    EXPECT_FALSE(erp.Connected()) << "closed, so that the next read opens it anew";

    frozen.Thaw();
    EXPECT_EQ(ReadErpQuery(erp, kQuery, kFields, sink), 1u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ErpCommandDeadlineTest,
                         ::testing::Values(Link{"FreeTdsAdo", Ado, "tds", true},
                                           Link{"FreeTdsOdbc", FreeTdsOdbc, "tds", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErpCatalogTest, ASwitchToNegocioThatFailsClosesTheConnection) {
    // The TDS server lets a session use only the database it logged in to.
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    std::string ado = Ado();
    ado.replace(ado.find("Initial Catalog=NEGOCIO"), 23, "Initial Catalog=postgres");
    erp.ConnectionString(ado);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string message = test::ThrownText<Error>([&] { erp.Open(); });
        EXPECT_NE(message.find("Database 'NEGOCIO' does not exist"), std::string::npos) << message;
        EXPECT_FALSE(erp.Connected()) << "not left open on the login's database";
    }
    Discard sink;
    EXPECT_THROW(ReadErpQuery(erp, kQuery, kFields, sink), Error);
    EXPECT_EQ(sink.rows, 0u);
}

}  // namespace
}  // namespace zv
