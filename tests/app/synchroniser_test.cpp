// The synchroniser's configuration step against the private servers: what it opens, and what a
// failure leaves done.
#include "app/run/synchroniser.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <vector>

#include "app/setup/options.h"
#include "db/erp/erp_reader.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "sync/row_maker.h"
#include "sync/target_table.h"
#include "tests/support/servers.h"
#include "tests/support/temp_dir.h"

namespace zv::app {
namespace {

// Each test gets a fresh fixture, and with it its own directory, configuration file and list of
// errors.
class SynchroniserTest : public ::testing::Test {
  protected:
    // Starts from the defaults of the options, so a test states only what it changes.
    Settings SettingsFor(const std::string& configFile) {
        Settings s = Options().settings;
        s.configFile = configFile;
        s.interval = std::chrono::milliseconds(1);
        s.mysqlLibrary = DefaultLibraryLocation();
        return s;
    }
    // Configures them as the start-up does: a failure is shown (recorded here) and the program
    // carries on.
    void Configure(const Settings& settings, SiteLinks& links) {
        // What the step did before it threw stays in the links, which the caller owns and can
        // examine afterwards.
        try {
            ConfigurationStep(settings, ansi, links, warn);
        } catch (const std::exception& e) {
            shown.push_back(e.what());
        }
    }
    // The name must match the path given to SettingsFor, since the configuration step opens the
    // file by that path.
    std::string Write(const std::string& bytes) { return dir_.Write("config.ini", bytes); }

    zv::test::TempDir dir_{"zv-synchroniser"};
    CodePage ansi{"CP1252"};
    std::vector<std::string> shown;
    // Drops the warnings, so an empty list of shown texts speaks of errors alone.
    std::function<void(const std::string&)> warn = [](const std::string&) {};
};

TEST_F(SynchroniserTest, TheLinksStayClosedUntilConfigured) {
    const Settings configured = SettingsFor((dir_ / "missing.ini").string());
    // Making the links already takes the port from the settings. The hosts stay empty because they
    // come from the configuration file, which has not been read yet.
    SiteLinks links(configured);
    EXPECT_FALSE(links.production.Connected());
    EXPECT_EQ(links.production.Hosts(), "");
    EXPECT_EQ(links.production.Port(), 3306u);
    EXPECT_FALSE(links.erp.Connected());
    Configure(configured, links);
    // The raw message, without the final period that the error box text gets.
    EXPECT_EQ(shown, std::vector<std::string>{"The specified file was not found"});
    EXPECT_FALSE(links.production.Connected());
}

// Against the private servers of scripts/servers.
class SynchroniserOnServersTest : public SynchroniserTest {
  protected:
    // The library and the port come from the settings, not from the configuration file. The path
    // is the one Write uses, so a test must call Write before it configures the links.
    Settings OnServers() {
        Settings s = SettingsFor((dir_ / "config.ini").string());
        s.mysqlLibrary = zv::test::ServerSetting("ZV_MYSQL_LIBRARY");
        s.mysqlPort = static_cast<unsigned>(std::stoul(zv::test::ServerSetting("ZV_MYSQL_PORT")));
        return s;
    }
    std::string Lines(const std::string& password, const std::string& erp) {
        return zv::test::ServerSetting("ZV_MYSQL_HOST") + "\n" +
               zv::test::ServerSetting("ZV_MYSQL_USER") + "\n" + password + "\nignored\n" + erp +
               "\n";
    }
};

TEST_F(SynchroniserOnServersTest, OpensTheProductionThenTheErpConnection) {
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    const Settings configured = OnServers();
    SiteLinks links(configured);
    Configure(configured, links);
    EXPECT_EQ(shown, std::vector<std::string>{});
    EXPECT_TRUE(links.production.Connected());
    EXPECT_EQ(links.production.Hosts(), zv::test::ServerSetting("ZV_MYSQL_HOST"));
    EXPECT_TRUE(links.erp.Connected());
}

// The session cipher of the synchroniser's production connection; empty without TLS.
std::string Cipher(SiteLinks& links) {
    MysqlSession& session = links.production.Session();
    session.Execute("show session status like 'Ssl_cipher'");
    const auto result = session.StoreResult();
    // The row holds the variable's name and then its value, hence cell 1. No result, no row or a
    // null cell all count as no cipher.
    const auto cell = result && result->HasRow() ? result->Cell(1) : std::nullopt;
    const std::string cipher(cell ? *cell : "");
    return cipher;
}

TEST_F(SynchroniserOnServersTest, TheProductionLinkTakesTlsWhenTheServerOffersIt) {
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    {
        // The TLS mode is left at its default here, and the connection must still come out
        // encrypted.
        const Settings configured = OnServers();
        SiteLinks links(configured);
        Configure(configured, links);
        ASSERT_TRUE(links.production.Connected());
        EXPECT_NE(Cipher(links), "");
    }
    {
        Settings settings = OnServers();
        // This mode checks the certificate against the CA and also the host name, so the test
        // server's certificate has to fit the host in ZV_MYSQL_HOST.
        settings.mysqlTls = MysqlTlsMode::VerifyIdentity;
        settings.mysqlCa = zv::test::ServerSetting("ZV_MYSQL_CA");
        SiteLinks links(settings);
        Configure(settings, links);
        ASSERT_TRUE(links.production.Connected());
        EXPECT_NE(Cipher(links), "");
    }
    {
        Settings settings = OnServers();
        // The counterpart to the two above: the same server and the same file give an empty
        // cipher, so the ciphers seen before depend on the mode.
        settings.mysqlTls = MysqlTlsMode::Disabled;
        SiteLinks links(settings);
        Configure(settings, links);
        ASSERT_TRUE(links.production.Connected());
        EXPECT_EQ(Cipher(links), "");
    }
}

// $CREDENTIALS_DIRECTORY as a service manager sets it, for one test.
class CredentialsDirectory {
  public:
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    explicit CredentialsDirectory(const std::string& path) {
        if (const char* before = std::getenv(kName))
            saved_ = before;
        ::setenv(kName, path.c_str(), 1);
    }
    // Restores the exact former state. The environment belongs to the whole process, so a value
    // left behind would reach the tests that run later.
    ~CredentialsDirectory() {
        if (saved_) {
            ::setenv(kName, saved_->c_str(), 1);
        } else {
            ::unsetenv(kName);
        }
    }
    // A copy would restore the variable a second time, possibly while another object still relies
    // on it.
    CredentialsDirectory(const CredentialsDirectory&) = delete;
    CredentialsDirectory& operator=(const CredentialsDirectory&) = delete;

  private:
    static constexpr const char* kName = "CREDENTIALS_DIRECTORY";
    // Empty means the variable was not set at all, which differs from being set to an empty text:
    // the first calls for unsetenv, the second for setenv.
    std::optional<std::string> saved_;
};

TEST_F(SynchroniserOnServersTest, CredentialsTakeThePlaceOfLines3And5) {
    // Nothing is expected to listen on port 1, so a step that used this string would fail instead
    // of opening some other database.
    const std::string unreachableErp =
        "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=none";
    zv::test::TempDir credentials("zv-credentials");
    // Declared after the temporary directory, so the variable is restored before the directory it
    // names goes away.
    const CredentialsDirectory directory(credentials.Path().string());
    {
        // Both files end with a line feed, as a text file does. It must not become part of the
        // value: the connection string is compared without it below.
        credentials.Write("manufab-password", zv::test::ServerSetting("ZV_MYSQL_PASSWORD") + "\n");
        credentials.Write("erp-connection", zv::test::ServerSetting("ZV_ERP_CONNECTION") + "\n");
        // Both values in the file are unusable, so the two connections can open only with the
        // credentials.
        Write(Lines("wrong password", unreachableErp));
        const Settings configured = OnServers();
        SiteLinks links(configured);
        Configure(configured, links);
        EXPECT_EQ(shown, std::vector<std::string>{});
        EXPECT_TRUE(links.production.Connected());
        EXPECT_TRUE(links.erp.Connected());
        EXPECT_EQ(links.erp.ConnectionString(), zv::test::ServerSetting("ZV_ERP_CONNECTION"));
    }
    {
        // Only the ERP connection given: the password comes from line 3.
        std::filesystem::remove(credentials / "manufab-password");
        Write(Lines("wrong password", unreachableErp));
        const Settings configured = OnServers();
        SiteLinks links(configured);
        Configure(configured, links);
        // The first block left the list empty, so this one error belongs to the second block. The
        // test stops here if it is missing, because the next line reads the first element.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].starts_with("SQL Error: Access denied")) << shown[0];
        // The production server refused the login, yet the ERP string from the credentials is
        // already in place.
        EXPECT_EQ(links.erp.ConnectionString(), zv::test::ServerSetting("ZV_ERP_CONNECTION"));
    }
}

TEST_F(SynchroniserOnServersTest, AMissingCredentialsDirectoryChangesNothing) {
    const CredentialsDirectory directory((dir_ / "no-credentials").string());
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    const Settings configured = OnServers();
    SiteLinks links(configured);
    Configure(configured, links);
    EXPECT_EQ(shown, std::vector<std::string>{});
    EXPECT_TRUE(links.production.Connected());
    EXPECT_TRUE(links.erp.Connected());
}

TEST_F(SynchroniserOnServersTest, AFailedStepLeavesTheStepsBeforeItDone) {
    {
        // The ERP refuses: the production connection stays open.
        Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                    "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=none"));
        const Settings configured = OnServers();
        SiteLinks links(configured);
        Configure(configured, links);
        // One error for the ERP alone; the production connection, opened first, reports none and
        // is not closed again.
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_TRUE(links.production.Connected());
        EXPECT_FALSE(links.erp.Connected());
    }
    {
        // The production server refuses: the ERP connection is not tried, but every setting is
        // in place for the datasets that open the connections later.
        shown.clear();
        Write(Lines("wrong password", zv::test::ServerSetting("ZV_ERP_CONNECTION")));
        const Settings configured = OnServers();
        SiteLinks links(configured);
        Configure(configured, links);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].starts_with("SQL Error: Access denied")) << shown[0];
        // The message goes to the user and must not repeat the password that was tried.
        EXPECT_EQ(shown[0].find("wrong password"), std::string::npos);
        EXPECT_FALSE(links.production.Connected());
        // The settings are stored before anything is opened, so a refused login does not lose
        // them.
        EXPECT_EQ(links.production.User(), zv::test::ServerSetting("ZV_MYSQL_USER"));
        EXPECT_FALSE(links.erp.Connected());
        EXPECT_EQ(links.erp.ConnectionString(), zv::test::ServerSetting("ZV_ERP_CONNECTION"));
        // The first ERP query opens its connection with that string.
        struct Nothing : ErpRowSink {
            // The rows do not matter here, only that the query runs, so the sink drops them and
            // has nothing to undo on a restart.
            void Row(std::span<const Value>) override {}
            void Restart() override {}
        } nothing;
        // The link is still closed at this point; reading has to open it without another
        // configuration step.
        ReadErpQuery(links.erp, {kSnapshotTable.erpName, kSnapshotTable.erpQuery},
                     SourceFields(kSnapshotTable), nothing);
        EXPECT_TRUE(links.erp.Connected());
    }
}

}  // namespace
}  // namespace zv::app
