// Statements and guard queries of a cycle on the production session: affected rows as the
// server reports them, and whether a guard found any row.
#include "sync/merge_statements.h"

#include <gtest/gtest.h>

#include "db/production/mysql_session.h"
#include "tests/db/production_fixture.h"

namespace zv {
namespace {

using MergeStatementsTest = test::ProductionTest;

TEST_F(MergeStatementsTest, StatementsReportTheRowsTheyAffected) {
    const std::string table = Table("exec", "k int, v varchar(5)");
    MysqlSession& session = connection->Session();
    EXPECT_EQ(merge::Run(session, "insert into " + table + " values (1, 'a'), (2, 'a'), (3, 'b')"),
              3);
    // A row set to what it holds is not affected: nothing to change is no error.
    EXPECT_EQ(merge::Run(session, "update " + table + " set v = 'a' where v = 'a'"), 0);
    EXPECT_EQ(merge::Run(session, "update " + table + " set v = 'c' where k = 99"), 0);
    EXPECT_EQ(merge::Run(session, "delete from " + table + " where v = 'a'"), 2);
    // Rows a statement returns are read, so the session is free for the next one.
    merge::Run(session, "select * from " + table);
    EXPECT_EQ(Scalar("select count(*) from " + table), "1");
}

TEST_F(MergeStatementsTest, AGuardHoldsWhenItsQueryFindsAnyRow) {
    const std::string table = Table("guard", "k int");
    Run("insert into " + table + " values (1), (2), (3)");
    MysqlSession& session = connection->Session();
    EXPECT_TRUE(merge::Ask(session, "select * from " + table + " where k > 1"));
    EXPECT_FALSE(merge::Ask(session, "select * from " + table + " where k > 10"));
    EXPECT_FALSE(merge::Ask(session, "set @zv_unused = 1"));
    EXPECT_EQ(Scalar("select 'free'"), "free");
}

}  // namespace
}  // namespace zv
