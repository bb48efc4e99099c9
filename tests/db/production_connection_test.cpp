// The connection to the private server: the session it opens, how it ends and opens again, the
// server's packet size, and the failures of a connect or a statement as the user sees them.
#include "db/production/production_connection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_transaction.h"
#include "db/production/sql_error.h"
#include "tests/db/production_fixture.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/ports.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using test::ProductionTest;

TEST_F(ProductionTest, ConnectsInUtf8AndLeavesAutocommitAsTheServerHasIt) {
    connection->Open();
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(Scalar("select @@in_transaction"), "0");
    EXPECT_EQ(Scalar("select @@character_set_client"), "utf8mb3");
    EXPECT_EQ(Scalar("select @@character_set_connection"), "utf8mb3");
    EXPECT_EQ(Scalar("select @@character_set_results"), "utf8mb3");
    EXPECT_EQ(Scalar("select database()"), "manufab");
    // Compared with the server's global value and not with a fixed one, so the test holds for
    // either setting.
    EXPECT_EQ(Scalar("select @@autocommit"), Scalar("select @@global.autocommit"));
}

// The server gives a new session a new connection_id(), so an equal id shows that neither the
// second Open nor the call to Session connected again. Closing twice must be harmless as well.
TEST_F(ProductionTest, SwitchingToTheSameStateDoesNothing) {
    connection->Open();
    const std::string id = Scalar("select connection_id()");
    connection->Open();
    connection->Session();
    EXPECT_EQ(Scalar("select connection_id()"), id);
    connection->Close();
    connection->Close();
    EXPECT_FALSE(connection->Connected());
}

TEST_F(ProductionTest, SwitchingOffEndsTheSessionWithItsTransactionAndTheNextUseConnectsAgain) {
    const std::string table = Table("pair", "k int primary key");
    const std::string id = Scalar("select connection_id()");
    {
        // The guard outlives the session it began in. When it goes it must neither fail on the
        // closed connection nor open a new one for a rollback.
        ProductionTransaction transaction(*connection);
        Run("insert into " + table + " values (1)");
        EXPECT_EQ(Scalar("select @@in_transaction"), "1");
        connection->Close();
        EXPECT_FALSE(connection->Connected());
    }  // nothing left to roll back, and no session opened for it
    EXPECT_FALSE(connection->Connected());

    // This select is the next use and opens the session by itself, which is why the connection
    // counts as connected right after it.
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");  // the server dropped the row
    EXPECT_TRUE(connection->Connected());
    EXPECT_NE(Scalar("select connection_id()"), id);
}

TEST_F(ProductionTest, AnotherConnectionGoingAwayLeavesThisOneWorking) {
    MysqlSession& session = connection->Session();
    session.Execute("select 1 union select 2");
    // The result is kept on the client, so its two rows can still be read after the other
    // connection has come and gone. A teardown that released something both connections use would
    // show in these rows or in the statements after them.
    const auto held = session.StoreResult();
    ASSERT_TRUE(held);
    {
        auto other = test::ServerConnection();
        EXPECT_EQ(test::FirstColumn(*other, "select 3"), std::vector<std::string>{"3"});
    }
    // The whole result is still held.
    EXPECT_EQ(held->Cell(0).value_or("NULL"), "1");
    held->Next();
    EXPECT_EQ(held->Cell(0).value_or("NULL"), "2");
    held->Next();
    EXPECT_FALSE(held->HasRow());
    EXPECT_EQ(Scalar("select 'still here'"), "still here");
    connection->Close();
    connection->Open();
    EXPECT_EQ(Scalar("select 'again'"), "again");
}

class PacketTest : public ProductionTest {
  protected:
    // The reading is itself a select and is already part of the number it returns.
    long long Selects() {
        return std::stoll(
            Scalar("select variable_value from information_schema.session_status "
                   "where variable_name = 'Com_select'"));
    }
};

TEST_F(PacketTest, BatchesStayUnderAQuarterOfThePacketSizeAskedOnceASession) {
    const std::size_t packet = std::stoull(Scalar("select @@max_allowed_packet"));
    // With a limit this large the packet size decides, so BatchBytes has to give a quarter of it.
    connection->Batches({std::numeric_limits<std::size_t>::max(), 1000});
    const long long before = Selects();
    EXPECT_EQ(connection->BatchBytes(), packet / 4);
    // Answered from the value of the first call; a second query would make the difference below 3.
    EXPECT_EQ(connection->BatchBytes(), packet / 4);
    // One select of its own besides the one that counts them.
    EXPECT_EQ(Selects() - before, 2);

    // The configured limit wins when it is the smaller of the two.
    connection->Batches({1000, 1000});
    EXPECT_EQ(connection->BatchBytes(), 1000u);

    // A new session asks again.
    connection->Close();
    // The counter begins at zero in the new session, so the 2 below is the query for the packet
    // size and the reading itself.
    connection->Batches({std::numeric_limits<std::size_t>::max(), 1000});
    EXPECT_EQ(connection->BatchBytes(), packet / 4);
    EXPECT_EQ(Selects(), 2);
}

TEST(ProductionConnect, ARefusedLoginShowsTheServersTextButNeverThePassword) {
    const std::string password = "Wr0ng-S3cret-pw";
    // The fixture's connection with a wrong password in place of the right one.
    auto connection = test::ServerConnection(password);
    const auto refused = test::Thrown<SqlError>([&] { connection->Open(); });
    ASSERT_TRUE(refused);
    const std::string message = refused->what();
    EXPECT_EQ(message.rfind("SQL Error: Access denied for user '", 0), 0u) << message;
    // The whole message is searched, since the server's text and what is put around it both reach
    // the user.
    EXPECT_EQ(message.find(password), std::string::npos) << message;
    // The server ends this message with a remark in parentheses, so another last character means
    // that the end was lost.
    EXPECT_EQ(message.back(), ')') << "text trimmed: " << message;
    EXPECT_EQ(refused->Number(), 1045);
    EXPECT_EQ(refused->kind(), Error::Kind::Refused);
    EXPECT_FALSE(connection->Connected());

    // Asking for the session meets the same refusal.
    EXPECT_THROW(connection->Session(), SqlError);
    EXPECT_FALSE(connection->Connected());
}

TEST(ProductionConnect, AServerThatCannotBeReached) {
    // ClosedPort gives a port where no server answers, so the failure comes from connecting and
    // not from the login.
    ProductionConnection connection(test::ServerSetting("ZV_MYSQL_LIBRARY"), test::ClosedPort(),
                                    test::kProductionDeadlines);
    connection.Hosts("127.0.0.1");
    connection.User("nobody");
    connection.Password("Unused-S3cret");
    const auto refused = test::Thrown<SqlError>([&] { connection.Open(); });
    ASSERT_TRUE(refused);
    const std::string message = refused->what();
    EXPECT_EQ(message.rfind("SQL Error: Can't connect", 0), 0u) << message;
    EXPECT_EQ(message.find("Unused-S3cret"), std::string::npos) << message;
    // Numbers from 2000 on come from the client library, as there was no server to give one.
    EXPECT_EQ(refused->Number(), 2002);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(ProductionTest, AStatementTheServerRefusesFailsWithItsTextAndTheSessionGoesOn) {
    const struct {
        const char* sql;
        int number;
        const char* message;
    } cases[] = {
        {"select * from zv_no_such_table", 1146,
         "SQL Error: Table 'manufab.zv_no_such_table' doesn't exist"},
        {"delete from zv_no_such_table", 1146,
         "SQL Error: Table 'manufab.zv_no_such_table' doesn't exist"},
        // One statement a request: a second one is no statement but a syntax error.
        {"select 1; select 2", 1064,
         "SQL Error: You have an error in your SQL syntax; check the manual that corresponds to "
         "your MariaDB server version for the right syntax to use near 'select 2' at line 1"},
    };
    // Taken once and used for the three cases, so a refusal that replaced the session would leave
    // this reference dangling.
    MysqlSession& session = connection->Session();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto refused = test::Thrown<SqlError>([&] { session.Execute(c.sql); });
        ASSERT_TRUE(refused);
        EXPECT_STREQ(refused->what(), c.message);
        EXPECT_EQ(refused->Number(), c.number);
        EXPECT_EQ(refused->kind(), Error::Kind::Refused);
        // A good statement after each refusal: an error or a result left over on the session would
        // make it fail.
        EXPECT_EQ(Scalar("select 'on'"), "on");
    }
}

}  // namespace
}  // namespace zv
