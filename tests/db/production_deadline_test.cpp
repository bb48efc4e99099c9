// The production link's deadlines against a server that stops answering (SIGSTOP): the connect,
// a statement and a streamed fetch each end at their time-out as a lost link that names the
// server and the time-out, and a host that does not answer is left for the next in the list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/sql_error.h"
#include "tests/db/erp_fixture.h"
#include "tests/db/production_fixture.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/deadline.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

constexpr std::chrono::seconds kConnect{2};
constexpr std::chrono::seconds kRead{3};

std::unique_ptr<ProductionConnection> ShortDeadlines() {
    auto connection = test::ServerConnection();
    connection->Timeouts({kConnect, kRead});
    return connection;
}

std::string Server() {
    return "127.0.0.1:" + test::ServerSetting("ZV_MYSQL_PORT");
}

TEST(ProductionDeadlineTest, AConnectToAFrozenServerEndsAtTheConnectTimeOut) {
    const auto connection = ShortDeadlines();
    test::FrozenServer frozen("mariadb");
    std::optional<SqlError> error;
    const double taken =
        test::SecondsTaken([&] { error = test::Thrown<SqlError>([&] { connection->Open(); }); });
    ASSERT_TRUE(error);
    test::ExpectEndedByDeadline(taken, kConnect);
    EXPECT_TRUE(error->LinkLost());
    EXPECT_STREQ(error->what(), ("SQL Error: " + Server() +
                                 " did not answer within the 2 s "
                                 "connect time-out")
                                    .c_str());
    EXPECT_FALSE(connection->Connected());

    frozen.Thaw();
    EXPECT_NO_THROW(connection->Open()) << "the next try connects";
}

// The failure of `wait` on a session whose server froze after `prepare` ran: at the read
// time-out, as a lost link naming the server and the time-out. `finish` runs while the session
// is still there.
void ExpectReadTimeOut(
    const std::function<void(MysqlSession&)>& prepare,
    const std::function<void(MysqlSession&)>& wait, const std::function<void()>& finish = [] {}) {
    const auto connection = ShortDeadlines();
    MysqlSession& session = connection->Session();
    prepare(session);
    test::FrozenServer frozen("mariadb");
    std::optional<SqlError> error;
    const double taken =
        test::SecondsTaken([&] { error = test::Thrown<SqlError>([&] { wait(session); }); });
    finish();
    ASSERT_TRUE(error);
    test::ExpectEndedByDeadline(taken, kRead);
    EXPECT_TRUE(error->LinkLost());
    EXPECT_STREQ(
        error->what(),
        ("SQL Error: " + Server() + " did not answer within the 3 s read time-out").c_str());
}

TEST(ProductionDeadlineTest, AStatementToAFrozenServerEndsAtTheReadTimeOut) {
    ExpectReadTimeOut([](MysqlSession&) {},
                      [](MysqlSession& session) { session.Execute("select 1"); });
}

TEST(ProductionDeadlineTest, AStreamedResultWhoseServerFreezesEndsAtTheReadTimeOut) {
    // More rows than the socket buffers hold, so that the fetches come to wait for the server.
    std::unique_ptr<MysqlResult> rows;
    ExpectReadTimeOut(
        [&](MysqlSession& session) {
            session.Execute("select seq, repeat('x', 200) from seq_1_to_1000000");
            rows = session.UseResult();
            ASSERT_TRUE(rows && rows->HasRow());
        },
        [&](MysqlSession& session) {
            while (rows->HasRow())
                rows->Next();
            session.CheckFetch(*rows);
        },
        [&] { rows.reset(); });
}

TEST(ProductionDeadlineTest, AHostThatDoesNotAnswerIsLeftForTheNextAtTheConnectTimeOut) {
    test::SilentListener silent;
    const auto connection = ShortDeadlines();
    connection->Hosts("127.0.0.1:" + std::to_string(silent.Port()) + "," + Server());
    const double taken = test::SecondsTaken([&] { connection->Open(); });
    test::ExpectEndedByDeadline(taken, kConnect);
    EXPECT_EQ(connection->Node(), Server());
}

}  // namespace
}  // namespace zv
