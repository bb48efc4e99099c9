#include "app/synchroniser.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <QApplication>

#include "app/application.h"
#include "app/main_window.h"
#include "db/erp/erp_reader.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/service_notifier.h"
#include "sync/row_maker.h"
#include "sync/target_table.h"
#include "tests/app/qt_print.h"
#include "tests/app/scripted_box.h"
#include "tests/support/servers.h"
#include "tests/support/temp_dir.h"

namespace zv::app {
namespace {

using test::ProcessUntil;

bool AMainWindowIsVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow*>(w) != nullptr && w->isVisible())
            return true;
    }
    return false;
}

class SynchroniserTest : public ::testing::Test {
  protected:
    Settings SettingsFor(const std::string& configFile, bool window = false) {
        Settings s;
        s.configFile = configFile;
        s.interval = 1;
        s.mysqlLibrary = DefaultLibraryLocation();
        s.window = window;
        return s;
    }
    std::string Write(const std::string& bytes) { return dir_.Write("config.ini", bytes); }

    zv::test::TempDir dir_{"zv-synchroniser"};
    CodePage ansi{"CP1252"};
    ServiceNotifier notifier;
    test::ScriptedBox box;
    Application application{"zovudevoziz", box, notifier};
};

TEST_F(SynchroniserTest, OwnsItsComponentsClosedUntilConfigured) {
    box.closeWhen = [] { return true; };
    Synchroniser synchroniser(application, ansi, SettingsFor((dir_ / "missing.ini").string()));
    EXPECT_EQ(synchroniser.Window(), nullptr);
    EXPECT_EQ(synchroniser.CycleTimer().Interval(), 1);
    EXPECT_TRUE(synchroniser.CycleTimer().Enabled());
    EXPECT_FALSE(synchroniser.Production().Connected());
    EXPECT_EQ(synchroniser.Production().Hosts(), "");
    EXPECT_EQ(synchroniser.Production().Port(), 3306u);
    EXPECT_FALSE(synchroniser.Erp().Connected());
}

TEST_F(SynchroniserTest, AnErrorInConfigureIsShownBeforeTheWindowWhichIsShownAfterIt) {
    bool windowVisibleDuringBox = true;
    box.onShow = [&] { windowVisibleDuringBox = AMainWindowIsVisible(); };
    box.closeWhen = [] { return true; };
    int cycles = 0;
    struct Count : CycleListener {
        int& cycles;
        explicit Count(int& c) : cycles(c) {}
        void CycleEnded(const std::optional<CycleReport>&, int) override { ++cycles; }
    } listener(cycles);

    Synchroniser synchroniser(application, ansi, SettingsFor((dir_ / "missing.ini").string(), true),
                              &listener);
    EXPECT_EQ(box.texts, std::vector<QString>{"The specified file was not found."});
    EXPECT_FALSE(windowVisibleDuringBox);
    ASSERT_NE(synchroniser.Window(), nullptr);
    EXPECT_FALSE(synchroniser.Window()->isVisible());

    synchroniser.Show(ShowCommand::Normal);
    EXPECT_TRUE(synchroniser.Window()->isVisible());
    // Ticks start, and closing the window still ends the program.
    ASSERT_TRUE(ProcessUntil([&] { return cycles >= 2; }));
    QMetaObject::invokeMethod(synchroniser.Window(), &QWidget::close, Qt::QueuedConnection);
    QCoreApplication::exec();
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(synchroniser.Production().Connected());
    EXPECT_FALSE(synchroniser.Erp().Connected());
}

// Against the private servers of scripts/servers.
class SynchroniserOnServersTest : public SynchroniserTest {
  protected:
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
    Synchroniser synchroniser(application, ansi, OnServers());
    EXPECT_EQ(box.texts, std::vector<QString>{});
    EXPECT_TRUE(synchroniser.Production().Connected());
    EXPECT_EQ(synchroniser.Production().Hosts(), zv::test::ServerSetting("ZV_MYSQL_HOST"));
    EXPECT_TRUE(synchroniser.Erp().Connected());
}

// The session cipher of the synchroniser's production connection; empty without TLS.
std::string Cipher(Synchroniser& synchroniser) {
    MysqlSession& session = synchroniser.Production().Session();
    session.Execute("show session status like 'Ssl_cipher'");
    const auto result = session.StoreResult();
    const auto cell = result && result->HasRow() ? result->Cell(1) : std::nullopt;
    const std::string cipher(cell ? *cell : "");
    return cipher;
}

TEST_F(SynchroniserOnServersTest, TheProductionLinkTakesTlsWhenTheServerOffersIt) {
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    {
        Synchroniser synchroniser(application, ansi, OnServers());
        ASSERT_TRUE(synchroniser.Production().Connected());
        EXPECT_NE(Cipher(synchroniser), "");
    }
    {
        Settings settings = OnServers();
        settings.mysqlTls = MysqlTlsMode::VerifyIdentity;
        settings.mysqlCa = zv::test::ServerSetting("ZV_MYSQL_CA");
        Synchroniser synchroniser(application, ansi, settings);
        ASSERT_TRUE(synchroniser.Production().Connected());
        EXPECT_NE(Cipher(synchroniser), "");
    }
    {
        Settings settings = OnServers();
        settings.mysqlTls = MysqlTlsMode::Disabled;
        Synchroniser synchroniser(application, ansi, settings);
        ASSERT_TRUE(synchroniser.Production().Connected());
        EXPECT_EQ(Cipher(synchroniser), "");
    }
}

// $CREDENTIALS_DIRECTORY as a service manager sets it, for one test.
class CredentialsDirectory {
  public:
    explicit CredentialsDirectory(const std::string& path) {
        if (const char* before = std::getenv(kName))
            saved_ = before;
        ::setenv(kName, path.c_str(), 1);
    }
    ~CredentialsDirectory() {
        if (saved_) {
            ::setenv(kName, saved_->c_str(), 1);
        } else {
            ::unsetenv(kName);
        }
    }
    CredentialsDirectory(const CredentialsDirectory&) = delete;
    CredentialsDirectory& operator=(const CredentialsDirectory&) = delete;

  private:
    static constexpr const char* kName = "CREDENTIALS_DIRECTORY";
    std::optional<std::string> saved_;
};

TEST_F(SynchroniserOnServersTest, CredentialsTakeThePlaceOfLines3And5) {
    const std::string unreachableErp =
        "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=none";
    zv::test::TempDir credentials("zv-credentials");
    const CredentialsDirectory directory(credentials.Path().string());
    {
        credentials.Write("manufab-password", zv::test::ServerSetting("ZV_MYSQL_PASSWORD") + "\n");
        credentials.Write("erp-connection", zv::test::ServerSetting("ZV_ERP_CONNECTION") + "\n");
        Write(Lines("wrong password", unreachableErp));
        Synchroniser synchroniser(application, ansi, OnServers());
        EXPECT_EQ(box.texts, std::vector<QString>{});
        EXPECT_TRUE(synchroniser.Production().Connected());
        EXPECT_TRUE(synchroniser.Erp().Connected());
        EXPECT_EQ(synchroniser.Erp().ConnectionString(),
                  zv::test::ServerSetting("ZV_ERP_CONNECTION"));
    }
    {
        // Only the ERP connection given: the password comes from line 3.
        std::filesystem::remove(credentials / "manufab-password");
        Write(Lines("wrong password", unreachableErp));
        Synchroniser synchroniser(application, ansi, OnServers());
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(box.texts[0].startsWith("SQL Error: Access denied"))
            << box.texts[0].toStdString();
        EXPECT_EQ(synchroniser.Erp().ConnectionString(),
                  zv::test::ServerSetting("ZV_ERP_CONNECTION"));
    }
}

TEST_F(SynchroniserOnServersTest, AMissingCredentialsDirectoryChangesNothing) {
    const CredentialsDirectory directory((dir_ / "no-credentials").string());
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    Synchroniser synchroniser(application, ansi, OnServers());
    EXPECT_EQ(box.texts, std::vector<QString>{});
    EXPECT_TRUE(synchroniser.Production().Connected());
    EXPECT_TRUE(synchroniser.Erp().Connected());
}

TEST_F(SynchroniserOnServersTest, AFailedStepLeavesTheStepsBeforeItDone) {
    {
        // The ERP refuses: the production connection stays open.
        Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                    "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=none"));
        Synchroniser synchroniser(application, ansi, OnServers());
        EXPECT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(synchroniser.Production().Connected());
        EXPECT_FALSE(synchroniser.Erp().Connected());
    }
    {
        // The production server refuses: the ERP connection is not tried, but every setting is
        // in place for the datasets that open the connections later.
        box.texts.clear();
        Write(Lines("wrong password", zv::test::ServerSetting("ZV_ERP_CONNECTION")));
        Synchroniser synchroniser(application, ansi, OnServers());
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(box.texts[0].startsWith("SQL Error: Access denied"))
            << box.texts[0].toStdString();
        EXPECT_FALSE(box.texts[0].contains("wrong password"));
        EXPECT_FALSE(synchroniser.Production().Connected());
        EXPECT_EQ(synchroniser.Production().User(), zv::test::ServerSetting("ZV_MYSQL_USER"));
        EXPECT_FALSE(synchroniser.Erp().Connected());
        EXPECT_EQ(synchroniser.Erp().ConnectionString(),
                  zv::test::ServerSetting("ZV_ERP_CONNECTION"));
        // The first ERP query opens its connection with that string.
        struct Nothing : ErpRowSink {
            void Row(std::span<const Value>) override {}
            void Restart() override {}
        } nothing;
        ReadErpQuery(synchroniser.Erp(), {kSnapshotTable.erpName, kSnapshotTable.erpQuery},
                     SourceFields(kSnapshotTable), nothing);
        EXPECT_TRUE(synchroniser.Erp().Connected());
    }
}

}  // namespace
}  // namespace zv::app
