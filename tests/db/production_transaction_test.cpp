// The transaction a cycle writes in: other sessions see its rows only at the commit, and a guard
// that goes without one drops them, also when the link died on the way.
#include "db/production/production_transaction.h"

#include <gtest/gtest.h>

#include <string>

#include "db/production/row_writer.h"
#include "db/production/sql_error.h"
#include "db/production/trial_transaction.h"
#include "platform/error.h"
#include "tests/db/production_fixture.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

class ProductionTransactionTest : public test::ProductionTest {
  protected:
    std::string Lines(std::string_view engine = "InnoDB") {
        const std::string table = Table("lines", "k int primary key, v varchar(10)");
        Run("alter table " + table + " engine=" + std::string(engine));
        return table;
    }
    static void Write(RowWriter& writer, int from, int to) {
        for (int k = from; k < to; ++k)
            writer.Add(std::string(1, '(').append(std::to_string(k)).append(", 'v')"));
    }
    // The rows another session sees.
    std::string OthersCount(const std::string& table) {
        return test::FirstColumn(*other, "select count(*) from " + table).at(0);
    }

    std::unique_ptr<ProductionConnection> other = test::ServerConnection();
};

TEST_F(ProductionTransactionTest, OthersSeeTheRowsOnlyAtTheCommit) {
    const std::string table = Lines();
    ProductionTransaction transaction(*connection);
    EXPECT_EQ(Scalar("select @@in_transaction"), "1");
    RowWriter writer(*connection, "INSERT INTO " + table + " (k, v) VALUES ");
    Write(writer, 0, 1500);
    writer.Flush();
    EXPECT_EQ(Scalar("select count(*) from " + table), "1500");
    EXPECT_EQ(OthersCount(table), "0");
    transaction.Commit();
    EXPECT_EQ(Scalar("select @@in_transaction"), "0");
    EXPECT_EQ(OthersCount(table), "1500");
}

TEST_F(ProductionTransactionTest, AGuardGoneWithoutCommitDropsEverythingAndTheConnectionGoesOn) {
    const std::string table = Lines();
    {
        ProductionTransaction transaction(*connection);
        RowWriter writer(*connection, "INSERT INTO " + table + " (k, v) VALUES ");
        Write(writer, 0, 1500);
        writer.Flush();
        Run("delete from " + table + " where k < 10");
    }
    EXPECT_EQ(Scalar("select @@in_transaction"), "0");
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");
    EXPECT_EQ(OthersCount(table), "0");

    // Outside a transaction each statement is the server's at once.
    Run("insert into " + table + " values (7, 'v')");
    EXPECT_EQ(OthersCount(table), "1");
}

TEST_F(ProductionTransactionTest, ARowTheServerRefusesInABatchLeavesNothingOfTheTransaction) {
    const std::string table = Lines();
    {
        ProductionTransaction transaction(*connection);
        RowWriter writer(*connection, "INSERT INTO " + table + " (k, v) VALUES ");
        Write(writer, 1, 3);
        writer.Flush();
        Write(writer, 3, 4);
        Write(writer, 1, 2);
        const auto refused = test::Thrown<SqlError>([&] { writer.Flush(); });
        ASSERT_TRUE(refused);
        EXPECT_STREQ(refused->what(), "SQL Error: Duplicate entry '1' for key 'PRIMARY'");
        EXPECT_EQ(refused->Number(), 1062);
    }
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");
}

TEST_F(ProductionTransactionTest, ATableWithoutTransactionsKeepsTheBatchesSent) {
    const std::string table = Lines("MyISAM");
    // A cycle that fails in the middle of its rows.
    EXPECT_THROW(
        {
            ProductionTransaction transaction(*connection);
            RowWriter writer(*connection, "INSERT INTO " + table + " (k, v) VALUES ");
            Write(writer, 0, 1200);
            throw Error("the cycle failed");
        },
        Error);
    // Nothing to roll back in such a table: the full batch of 1000 rows went and stays; the
    // rest was never sent.
    EXPECT_EQ(Scalar("select count(*) from " + table), "1000");
}

TEST_F(ProductionTransactionTest, ALinkLostBeforeTheCommitFailsItAndTheRollbackAddsNoError) {
    const std::string table = Lines();
    const std::string id = Scalar("select connection_id()");
    {
        ProductionTransaction transaction(*connection);
        RowWriter writer(*connection, "INSERT INTO " + table + " (k, v) VALUES ");
        Write(writer, 0, 10);
        writer.Flush();
        test::RunStatement(*other, "kill connection " + id);
        const auto lost = test::Thrown<SqlError>([&] { transaction.Commit(); });
        ASSERT_TRUE(lost);
        EXPECT_TRUE(lost->LinkLost()) << lost->what();
    }  // its ROLLBACK fails on the dead link, silently
    EXPECT_EQ(OthersCount(table), "0");

    connection->Close();
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");
}

// A trial always ends in a rollback: alone it is a transaction of its own; inside a transaction
// or another trial a savepoint, after which the outer one goes on as it was, refusals included.
TEST_F(ProductionTransactionTest, ATrialTakesBackAllItDidAloneOrNestedAndTheOuterGoesOn) {
    const std::string table = Lines();
    const auto insert = [&](int k) {
        Run("insert into " + table + " values (" + std::to_string(k) + ", 'v')");
    };
    {
        TrialTransaction trial(*connection);
        EXPECT_FALSE(trial.Nested());
        insert(1);
        EXPECT_EQ(Scalar("select count(*) from " + table), "1");
    }
    EXPECT_EQ(Scalar("select @@in_transaction"), "0");
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");

    ProductionTransaction transaction(*connection);
    insert(1);
    {
        TrialTransaction outer(*connection);
        EXPECT_TRUE(outer.Nested());
        insert(2);
        {
            TrialTransaction inner(*connection);
            insert(3);
            EXPECT_EQ(test::ThrownText<SqlError>([&] { insert(3); }),
                      "SQL Error: Duplicate entry '3' for key 'PRIMARY'");
            EXPECT_EQ(Scalar("select group_concat(k order by k) from " + table), "1,2,3");
        }
        EXPECT_EQ(Scalar("select group_concat(k order by k) from " + table), "1,2");
    }
    EXPECT_EQ(Scalar("select group_concat(k order by k) from " + table), "1");
    {
        // The same depth again after the first trials went.
        TrialTransaction again(*connection);
        insert(4);
    }
    EXPECT_EQ(Scalar("select @@in_transaction"), "1");
    transaction.Commit();
    EXPECT_EQ(OthersCount(table), "1");
}

}  // namespace
}  // namespace zv
