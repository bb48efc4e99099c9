#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "db/production/production_tables.h"
#include "db/production/sql_error.h"
#include "tests/db/production_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using test::ProductionTest;

TEST_F(ProductionTest, ConnectsInUtf8AndLeavesAutocommitAsTheServerHasIt) {
    connection->Connected(true);
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(Scalar("select @@character_set_client"), "utf8mb3");
    EXPECT_EQ(Scalar("select @@character_set_connection"), "utf8mb3");
    EXPECT_EQ(Scalar("select @@character_set_results"), "utf8mb3");
    EXPECT_EQ(Scalar("select database()"), "manufab");
    EXPECT_EQ(Scalar("select @@autocommit"), Scalar("select @@global.autocommit"));
}

TEST_F(ProductionTest, SwitchingToTheSameStateDoesNothing) {
    connection->Connected(true);
    const std::string id = Scalar("select connection_id()");
    connection->Connected(true);
    EXPECT_EQ(Scalar("select connection_id()"), id);
    connection->Connected(false);
    connection->Connected(false);
    EXPECT_FALSE(connection->Connected());
}

TEST_F(ProductionTest, SwitchingOffClosesEveryDatasetAndUsingOneConnectsAgain) {
    const std::string table = Table("pair", "k int primary key, v varchar(10)");
    Run("insert into " + table + " values (1, 'a'), (2, 'b')");
    const std::string id = Scalar("select connection_id()");

    test::OwnedDecl decl("rows", "select * from " + table, {{"k", Kind::Integer}});
    ProductionDataset first(decl.Decl(), *connection);
    ProductionDataset second(decl.Decl(), *connection);
    first.Open();
    second.Open();
    second.Append();
    second.FieldByName("k").AsInteger(3);

    connection->Connected(false);
    EXPECT_FALSE(first.Active());
    EXPECT_FALSE(second.Active());  // the started row is dropped, not posted

    first.Open();
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(first.RecordCount(), 2);
    EXPECT_NE(Scalar("select connection_id()"), id);
}

TEST_F(ProductionTest, AnotherConnectionGoingAwayLeavesThisOneWorking) {
    connection->Connected(true);
    ProductionDataset open(kQaux, *connection);
    open.SQL.Add("select 1 union select 2");
    open.Open();
    {
        auto other = test::ServerConnection();
        ProductionDataset query(kQaux, *other);
        query.SQL.Add("select 3");
        query.Open();
        EXPECT_EQ(query.RecordCount(), 1);
    }
    EXPECT_EQ(open.RecordCount(), 2);
    EXPECT_EQ(Scalar("select 'still here'"), "still here");
    connection->Connected(false);
    connection->Connected(true);
    EXPECT_EQ(Scalar("select 'again'"), "again");
}

TEST(ProductionConnectionLifetime, ADatasetThatOutlivesItsConnectionIsClosedAndRefusesWork) {
    auto connection = test::ServerConnection();
    ProductionDataset qaux(kQaux, *connection);
    qaux.SQL.Add("select 1");
    qaux.Open();
    connection.reset();
    EXPECT_FALSE(qaux.Active());
    EXPECT_EQ(test::ThrownText<Error>([&] { qaux.Open(); }),
              "qaux: The production connection is gone");
}

TEST(ProductionConnect, ARefusedLoginShowsTheServersTextButNeverThePassword) {
    const std::string password = "Wr0ng-S3cret-pw";
    auto connection = test::ServerConnection(password);
    const auto refused = test::Thrown<SqlError>([&] { connection->Connected(true); });
    ASSERT_TRUE(refused);
    const std::string message = refused->what();
    EXPECT_EQ(message.rfind("SQL Error: Access denied for user '", 0), 0u) << message;
    EXPECT_EQ(message.find(password), std::string::npos) << message;
    EXPECT_EQ(message.back(), ')') << "text trimmed: " << message;
    EXPECT_EQ(refused->Number(), 1045);
    EXPECT_FALSE(connection->Connected());

    // The dataset path reports it the same way.
    ProductionDataset qaux(kQaux, *connection);
    qaux.SQL.Add("select 1");
    EXPECT_THROW(qaux.Open(), SqlError);
}

TEST(ProductionConnect, AServerThatCannotBeReached) {
    ProductionConnection connection(test::ServerSetting("ZV_MYSQL_LIBRARY"), test::ClosedPort());
    connection.HostName("127.0.0.1");
    connection.User("nobody");
    connection.Password("Unused-S3cret");
    const auto refused = test::Thrown<SqlError>([&] { connection.Connected(true); });
    ASSERT_TRUE(refused);
    const std::string message = refused->what();
    EXPECT_EQ(message.rfind("SQL Error: Can't connect", 0), 0u) << message;
    EXPECT_EQ(message.find("Unused-S3cret"), std::string::npos) << message;
    EXPECT_EQ(refused->Number(), 2002);
    EXPECT_FALSE(connection.Connected());
}

}  // namespace
}  // namespace zv
