#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/production/production_connection.h"
#include "tests/app/child_process.h"
#include "tests/db/erp_fixture.h"
#include "tests/support/temp_dir.h"

namespace zv::test {

// One ERP of its own (a schema on the stand-in), the production database emptied, and the built
// program run headless against both. The program reads the ERP through psqlODBC; with
// ZV_TEST_ERP_LINK=freetds in the environment, through FreeTDS and the TDS server in front of the
// stand-in, with line 5 of config.ini in the ADO form a desktop site has.
class SyncTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Line 5 of config.ini that SetUp writes.
    virtual std::string ErpLine() const;
    // config.ini with the test servers' production login and `erpLine` as line 5.
    void WriteConfig(const std::string& erpLine);

    // Three orders of one company in the ERP: 1001 with two pending lines (one part served),
    // 1002 with one, 990 served whole; three articles, ARA-08 named by no pending line.
    void SeedOrderBook();

    // The program for `cycles` cycles `interval` ms apart.
    app::test::ChildProcess::Spec Program(int cycles, int interval = 20) const;
    app::test::ChildProcess::Result RunCycles(int cycles);

    // Drops the test's own production connection, so that its next use connects anew (after
    // the server was killed and started again).
    void Reconnect();
    // Runs a statement on the production database.
    void Production(const std::string& sql);
    // A production table as text, one "a|b|c" line per row, NULL as "NULL", sorted.
    std::vector<std::string> Table(const std::string& table);
    // The first column of each row of a production query, as text (NULL as empty text).
    std::vector<std::string> Query(const std::string& sql);
    // The test's own session on the production database.
    ProductionConnection& ProductionSession() { return *connection_; }

    ErpSchema erp;
    TempDir dir{"zv-sync"};

  private:
    std::unique_ptr<ProductionConnection> connection_;
};

}  // namespace zv::test
