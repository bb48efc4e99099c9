// --print-grants on the servers: an account made from what it prints passes --check, and one
// made without any one of its statements is told the right it lacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/sync_fixture.h"
#include "tests/support/servers.h"
#include "tests/support/text_files.h"

namespace zv::test {
namespace {

// Runs the built program with --print-grants and plays the printed statements back to the
// production server, then lets --check judge the account they make. ConfigFor writes the
// config.ini that names an account, and Once starts the program on it with the port and client
// library of the test servers. The exact wording of the output matters here, because the tests
// pick the statements and the failed checks out of it by their first words and read table names
// from inside them.
class GrantsTest : public SyncTest {
  protected:
    // The program once with `options` and config.ini `config`, headless.
    app::test::ChildProcess::Result Once(std::vector<std::string> options,
                                         const std::string& config) {
        app::test::ChildProcess::Spec spec;
        spec.executable = zv::test::Program();
        spec.args = std::move(options);
        // The literals are wrapped in std::string because a braced list in a range-for needs one
        // element type. These arguments follow the caller's options, so an option and its value
        // must both be in `options` already.
        for (const std::string& a : {std::string("--config"), config, std::string("--mysql-port"),
                                     ServerSetting("ZV_MYSQL_PORT"), std::string("--mysql-library"),
                                     ServerSetting("ZV_MYSQL_LIBRARY")}) {
            spec.args.push_back(a);
        }
        spec.env = {{"DISPLAY", std::nullopt}, {"NOTIFY_SOCKET", std::nullopt}};
        return app::test::Run(spec);
    }

    // config.ini for `user` with `password`.
    std::string ConfigFor(const std::string& user, const std::string& password) {
        // Each call replaces the same account.ini, and the returned path stays the same. A run for
        // one account must therefore be over before the next call.
        const auto path = dir / "account.ini";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before its permissions change and the program reads it. Binary mode keeps
        // each \r\n as written.
        std::ofstream(path, std::ios::binary) << ServerSetting("ZV_MYSQL_HOST") << "\r\n"
                                              << user << "\r\n"
                                              << password << "\r\n\r\n"
                                              << ErpLine() << "\r\n";
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path.string();
    }
};

TEST_F(GrantsTest, AnAccountMadeFromThePrintedGrantsPassesTheCheckAndOneLessIsNamed) {
    SeedOrderBook();
    // A quote in the name: the statements must carry it quoted.
    const std::string user = "zv'g" + std::to_string(::getpid());
    const std::string password = "pw-grants";
    // Inside a SQL string a quote is written twice: for process 42 the name zv'g42 becomes
    // 'zv''g42'@'%'.
    const std::string quoted = "'zv''g" + std::to_string(::getpid()) + "'@'%'";
    // --grants-for must win over the user in config.ini, whose password here is a mere filler.
    const auto printed = Once({"--print-grants", "--grants-for", user + "@%"},
                              ConfigFor(ServerSetting("ZV_MYSQL_USER"), "unused"));
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.err, "");

    // The production statements come before the ERP's, which are SQL Server's.
    std::vector<std::string> grants;
    std::vector<std::string> erpGrants;
    // Once set, the flag stays set, so each GRANT after the ERP heading goes to the second list.
    // It hides the fixture's erp for the rest of this test.
    bool erp = false;
    for (const std::string& line : Lines(printed.out)) {
        erp = erp || line.starts_with("-- The ERP");
        if (line.starts_with("GRANT "))
            (erp ? erpGrants : grants).push_back(line);
    }
    // Fatal, because the rounds below are built from this list: five statements give six rounds.
    ASSERT_EQ(grants.size(), 5u) << printed.out;
    for (const std::string& grant : grants)
        EXPECT_TRUE(grant.ends_with(" TO " + quoted + ";")) << grant;
    EXPECT_EQ(erpGrants.size(), 4u) << printed.out;
    EXPECT_NE(printed.out.find("\nUSE [NEGOCIO];\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("GRANT SELECT ON [cabpedcli] TO ["), std::string::npos);

    const std::string config = ConfigFor(user, password);
    // All of them, then each left out in turn.
    for (std::size_t left = 0; left <= grants.size(); ++left) {
        // The last round has left equal to grants.size(), so the index must be tested before
        // grants[left] is read.
        SCOPED_TRACE(left < grants.size() ? "without " + grants[left] : "all");
        Production("CREATE USER " + quoted + " IDENTIFIED BY '" + password + "'");
        for (std::size_t i = 0; i < grants.size(); ++i) {
            if (i != left)
                Production(grants[i]);
        }
        const auto check = Once({"--check"}, config);
        // Dropped before the results are judged, since the next round creates the same name again.
        Production("DROP USER " + quoted);
        if (left == grants.size()) {
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            continue;
        }
        EXPECT_EQ(check.exitCode, 3) << check.out;
        // Cuts out the table name between the backquotes; the prefix `manufab`.` is 11 characters
        // long. With the prefix at 32 and "` TO" at 53, the name starts at 43 and has 53 - 32 - 11
        // = 10 characters, as pedidostmp does.
        const std::string table =
            grants[left].substr(grants[left].find("`manufab`.`") + 11,
                                grants[left].find("` TO") - grants[left].find("`manufab`.`") - 11);
        // Without any right on it, the account cannot see the table either.
        const std::string subject = "FAILED   rights on " + table + ": ";
        // Stays empty when no line matches, which makes both expectations below fail.
        std::string told;
        for (const std::string& line : Lines(check.out)) {
            if (line.starts_with(subject))
                told = line;
        }
        EXPECT_NE(told.find(" lacks "), std::string::npos) << check.out;
        // The statement it gives carries the name quoted.
        EXPECT_TRUE(told.ends_with(" ON manufab." + table + " TO " + quoted)) << told;
        // Only that table's lines fail.
        for (const std::string& line : Lines(check.out)) {
            if (line.starts_with("FAILED")) {
                EXPECT_TRUE(line.starts_with("FAILED   table " + table + ": ") ||
                            line.starts_with(subject))
                    << line;
            }
        }
    }
}

TEST_F(GrantsTest, TakesTheAccountOfConfigIniAndRefusesAMissingFile) {
    // No --grants-for here, so the user comes from config.ini and the host part is expected to be
    // '%'.
    const auto printed = Once({"--print-grants"}, ConfigFor("site_user", "secret-pw"));
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_NE(printed.out.find("GRANT SELECT, INSERT, DELETE ON `manufab`.`pedidostmp` TO "
                               "'site_user'@'%';"),
              std::string::npos)
        << printed.out;
    EXPECT_EQ(printed.out.find("secret-pw"), std::string::npos);

    const auto missing = Once({"--print-grants"}, (dir / "none.ini").string());
    EXPECT_EQ(missing.exitCode, 1);
    // A failed run must leave standard output empty, so that nothing partial could be taken for
    // statements.
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "zovudevoziz: " + (dir / "none.ini").string() +
                               ": The specified file was not found.\n");
}

}  // namespace
}  // namespace zv::test
