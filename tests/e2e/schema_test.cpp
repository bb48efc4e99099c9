// The schema the package ships: a production database made from its files alone, on a server
// that had none, passes the site check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/sync_fixture.h"
#include "tests/support/servers.h"
#include "tests/support/text_files.h"

namespace zv::test {
namespace {

namespace fs = std::filesystem;

class ShippedSchemaTest : public SyncTest {
  protected:
    // Runs `statements` as root through the server's own client, as a site would.
    void Client(const std::string& statements) {
        app::test::ChildProcess::Spec spec;
        spec.executable = fs::exists("/usr/bin/mariadb") ? "/usr/bin/mariadb" : "/usr/bin/mysql";
        spec.args = {"--no-defaults",
                     "--protocol=tcp",
                     "--host=" + ServerSetting("ZV_MYSQL_HOST"),
                     "--port=" + ServerSetting("ZV_MYSQL_PORT"),
                     "--user=" + ServerSetting("ZV_MYSQL_USER"),
                     "-e",
                     statements};
        spec.env = {{"MYSQL_PWD", ServerSetting("ZV_MYSQL_PASSWORD")}};
        const auto run = app::test::Run(spec);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
};

TEST_F(ShippedSchemaTest, ADatabaseMadeFromItPassesTheCheck) {
    SeedOrderBook();
    // Nothing of the database the private servers made is left.
    ASSERT_NO_FATAL_FAILURE(
        Client("DROP DATABASE manufab; CREATE DATABASE manufab CHARACTER SET utf8mb3 COLLATE "
               "utf8mb3_general_ci"));
    for (const char* file : {"production.sql", "lease.sql"}) {
        SCOPED_TRACE(file);
        ASSERT_NO_FATAL_FAILURE(
            Client("USE manufab;\n" + ReadFile(SourceDir() + "/dist/sql/" + file)));
    }
    Reconnect();

    app::test::ChildProcess::Spec spec;
    spec.executable = zv::test::Program();
    spec.args = {"--check",
                 "--config",
                 (dir / "config.ini").string(),
                 "--mysql-port",
                 ServerSetting("ZV_MYSQL_PORT"),
                 "--mysql-library",
                 ServerSetting("ZV_MYSQL_LIBRARY")};
    spec.env = {{"DISPLAY", std::nullopt}, {"NOTIFY_SOCKET", std::nullopt}};
    const auto check = app::test::Run(spec);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const std::vector<std::string> lines = Lines(check.out);
    ASSERT_FALSE(lines.empty()) << check.err;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with("ok       ")) << lines[i];
    EXPECT_TRUE(lines.back().starts_with("every check passed")) << lines.back();
    // The program ran a whole cycle's worth of checks against the shipped tables, and a cycle
    // writes into them.
    EXPECT_EQ(RunCycles(1).exitCode, 0);
    EXPECT_EQ(Table("pedidos").size(), 2u);
}

}  // namespace
}  // namespace zv::test
