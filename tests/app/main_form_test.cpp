/*
 * Builds the form from a config.ini and checks what its constructor leaves behind: which
 * connections are open, which settings are in place and which error texts came up. The fixture
 * owns what the form works with, including a scripted box that keeps the texts and closes by a
 * test's rule. The first tests need no server, as their file is missing. The others take hosts,
 * logins and connection strings from the test servers' settings, write them to the file and then
 * construct the form, so the file and any credentials must be in place first.
 */
#include "app/principalsrv.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <QApplication>

#include "app/application.h"
#include "app/main_window.h"
#include "db/production/production_connection.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/service_notifier.h"
#include "tests/app/qt_print.h"
#include "tests/app/scripted_box.h"
#include "tests/support/servers.h"
#include "tests/support/temp_dir.h"

namespace zv::app {
namespace {

using test::ProcessUntil;

// Looks only for a MainWindow, so an error box that is itself a visible top-level widget does not
// count.
bool AMainWindowIsVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow*>(w) != nullptr && w->isVisible())
            return true;
    }
    return false;
}

// The application is built from the box and the notifier and so is declared after them. A form
// made in a test's body is gone before any of these members.
class MainFormTest : public ::testing::Test {
  protected:
    // The interval of 1 makes the ticks follow quickly, so a test that waits for cycles is short.
    // There is no window unless a test asks for one.
    FormSettings Settings(const std::string& configFile, bool window = false) {
        FormSettings s;
        s.configFile = configFile;
        s.interval = 1;
        s.mysqlLibrary = DefaultLibraryLocation();
        s.window = window;
        return s;
    }
    // Always writes config.ini, the name OnServers points the form at; it has to be called before
    // the form is constructed.
    std::string Write(const std::string& bytes) { return dir_.Write("config.ini", bytes); }

    zv::test::TempDir dir_{"zv-form"};
    CodePage ansi{"CP1252"};
    ServiceNotifier notifier;
    test::ScriptedBox box;
    Application application{"zovudevoziz", box, notifier};
};

TEST_F(MainFormTest, OwnsItsComponentsClosedUntilConfigured) {
    // The missing file brings up an error box inside the form's constructor; this lets it close at
    // once.
    box.closeWhen = [] { return true; };
    TForm1 form(application, ansi, Settings((dir_ / "missing.ini").string()));
    // Settings leaves the window off by default, so the form has none.
    EXPECT_EQ(form.Window(), nullptr);
    EXPECT_EQ(form.temporizador.Interval(), 1);
    EXPECT_TRUE(form.temporizador.Enabled());
    EXPECT_FALSE(form.DBmanufab.Connected());
    // The configuration failed before any line was read, so host and port still have their initial
    // values.
    EXPECT_EQ(form.DBmanufab.HostName(), "");
    EXPECT_EQ(form.DBmanufab.Port(), 3306u);
    EXPECT_FALSE(form.dmnegocio.Connected());
    // Paired by position with the names below; a dataset added to one list needs its name at the
    // same place in the other, and the loop's count raised.
    const Dataset* datasets[] = {&form.sqlcabpedidos, &form.sqlpedpendientes, &form.pedpendientes,
                                 &form.pedidostmp,    &form.linpedtmp,        &form.qaux};
    const char* names[] = {"sqlcabpedidos", "sqlpedpendientes", "pedpendientes",
                           "pedidostmp",    "linpedtmp",        "qaux"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(datasets[i]->Name(), names[i]);
        EXPECT_FALSE(datasets[i]->Active()) << names[i];
    }
}

TEST_F(MainFormTest, AnErrorInFormCreateIsShownBeforeTheWindowWhichIsShownAfterIt) {
    // Starts as true so that the check below also fails if no box is ever shown.
    bool windowVisibleDuringBox = true;
    box.onShow = [&] { windowVisibleDuringBox = AMainWindowIsVisible(); };
    box.closeWhen = [] { return true; };
    int cycles = 0;
    // A local struct cannot use the test's local variables directly, so it is handed a reference
    // to the counter.
    struct Count : CycleListener {
        int& cycles;
        explicit Count(int& c) : cycles(c) {}
        void CycleEnded(const std::optional<CycleSummary>&, int) override { ++cycles; }
    } listener(cycles);

    TForm1 form(application, ansi, Settings((dir_ / "missing.ini").string(), true), &listener);
    // The constructor has already shown the box and returned, so its text can be checked without
    // running the event loop.
    EXPECT_EQ(box.texts, std::vector<QString>{"The specified file was not found."});
    EXPECT_FALSE(windowVisibleDuringBox);
    ASSERT_NE(form.Window(), nullptr);
    EXPECT_FALSE(form.Window()->isVisible());

    // The window exists since construction but stays hidden until this call.
    form.Show(ShowCommand::Normal);
    EXPECT_TRUE(form.Window()->isVisible());
    // Ticks start, and closing the window still ends the program.
    ASSERT_TRUE(ProcessUntil([&] { return cycles >= 2; }));
    // Queued so that the close takes place inside exec: a quit made before the loop runs has no
    // effect in Qt, and exec would then not return.
    QMetaObject::invokeMethod(form.Window(), &QWidget::close, Qt::QueuedConnection);
    QCoreApplication::exec();
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(form.DBmanufab.Connected());
    EXPECT_FALSE(form.dmnegocio.Connected());
}

// Against the private servers of scripts/servers.
class MainFormOnServersTest : public MainFormTest {
  protected:
    // The port comes through the settings, as the file has no line for it. The library is the one
    // named for the test servers, in place of the default that Settings fills in.
    FormSettings OnServers() {
        FormSettings s = Settings((dir_ / "config.ini").string());
        s.mysqlLibrary = zv::test::ServerSetting("ZV_MYSQL_LIBRARY");
        s.mysqlPort = static_cast<unsigned>(std::stoul(zv::test::ServerSetting("ZV_MYSQL_PORT")));
        return s;
    }
    // The five lines of config.ini: host, user, password, a line whose content does not matter,
    // and the ERP connection string. Password and ERP string are parameters because the tests
    // spoil one or the other.
    std::string Lines(const std::string& password, const std::string& erp) {
        return zv::test::ServerSetting("ZV_MYSQL_HOST") + "\n" +
               zv::test::ServerSetting("ZV_MYSQL_USER") + "\n" + password + "\nignored\n" + erp +
               "\n";
    }
};

TEST_F(MainFormOnServersTest, OpensTheProductionThenTheErpConnection) {
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    TForm1 form(application, ansi, OnServers());
    // No box at all means that neither connection step failed.
    EXPECT_EQ(box.texts, std::vector<QString>{});
    EXPECT_TRUE(form.DBmanufab.Connected());
    EXPECT_EQ(form.DBmanufab.HostName(), zv::test::ServerSetting("ZV_MYSQL_HOST"));
    EXPECT_TRUE(form.dmnegocio.Connected());
}

// The session cipher of the form's production connection; empty without TLS.
std::string Cipher(TForm1& form) {
    // The dataset is the form's own, so it is closed before its statement is replaced and closed
    // again after the read, ready for the next user.
    form.qaux.Close();
    form.qaux.SQL.Clear();
    form.qaux.SQL.Add("show session status like 'Ssl_cipher'");
    form.qaux.Open();
    // The status row is a name followed by its value, so field 1 holds the cipher.
    const std::string cipher = Utf8FromUtf16(form.qaux.Fields().at(1)->AsString());
    form.qaux.Close();
    return cipher;
}

TEST_F(MainFormOnServersTest, TheProductionLinkTakesTlsWhenTheServerOffersIt) {
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    {
        // With the TLS settings untouched the link is encrypted, since the server offers it.
        TForm1 form(application, ansi, OnServers());
        ASSERT_TRUE(form.DBmanufab.Connected());
        EXPECT_NE(Cipher(form), "");
    }
    {
        FormSettings settings = OnServers();
        // This mode checks the server's certificate against the CA and its name against the host,
        // so ZV_MYSQL_HOST has to be a name the certificate carries.
        settings.mysqlTls = MysqlTls::VerifyIdentity;
        settings.mysqlCa = zv::test::ServerSetting("ZV_MYSQL_CA");
        TForm1 form(application, ansi, settings);
        ASSERT_TRUE(form.DBmanufab.Connected());
        EXPECT_NE(Cipher(form), "");
    }
    {
        FormSettings settings = OnServers();
        // The same server without TLS: the empty cipher shows that the setting decides, and that
        // the query can tell the two apart.
        settings.mysqlTls = MysqlTls::Disabled;
        TForm1 form(application, ansi, settings);
        ASSERT_TRUE(form.DBmanufab.Connected());
        EXPECT_EQ(Cipher(form), "");
    }
}

// $CREDENTIALS_DIRECTORY as a service manager sets it, for one test.
class CredentialsDirectory {
  public:
    // The old value is copied into a string first, because setenv may invalidate the pointer
    // getenv returned. The variable belongs to the whole process, so tests that use this cannot
    // run side by side in one.
    explicit CredentialsDirectory(const std::string& path) {
        if (const char* before = std::getenv(kName))
            saved_ = before;
        ::setenv(kName, path.c_str(), 1);
    }
    // Puts the old value back, or removes the variable if there was none; an empty old value is
    // restored as empty. Being a destructor, it also runs when an ASSERT leaves the test early.
    ~CredentialsDirectory() {
        if (saved_) {
            ::setenv(kName, saved_->c_str(), 1);
        } else {
            ::unsetenv(kName);
        }
    }
    // A copy would restore the variable a second time, perhaps while the first is still in use.
    CredentialsDirectory(const CredentialsDirectory&) = delete;
    CredentialsDirectory& operator=(const CredentialsDirectory&) = delete;

  private:
    static constexpr const char* kName = "CREDENTIALS_DIRECTORY";
    std::optional<std::string> saved_;
};

TEST_F(MainFormOnServersTest, CredentialsTakeThePlaceOfLines3And5) {
    const std::string unreachableErp =
        "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=none";
    zv::test::TempDir credentials("zv-credentials");
    // Declared after the temporary directory, so the variable is restored before the directory it
    // names is removed.
    const CredentialsDirectory directory(credentials.Path().string());
    {
        // The files end in a newline that must not become part of the value; the connection string
        // compared below has none.
        credentials.Write("manufab-password", zv::test::ServerSetting("ZV_MYSQL_PASSWORD") + "\n");
        credentials.Write("erp-connection", zv::test::ServerSetting("ZV_ERP_CONNECTION") + "\n");
        // Both lines in the file are wrong, so two open connections prove that the credentials
        // were used.
        Write(Lines("wrong password", unreachableErp));
        TForm1 form(application, ansi, OnServers());
        EXPECT_EQ(box.texts, std::vector<QString>{});
        EXPECT_TRUE(form.DBmanufab.Connected());
        EXPECT_TRUE(form.dmnegocio.Connected());
        EXPECT_EQ(form.dmnegocio.ConnectionString(), zv::test::ServerSetting("ZV_ERP_CONNECTION"));
    }
    {
        // Only the ERP connection given: the password comes from line 3.
        std::filesystem::remove(credentials / "manufab-password");
        Write(Lines("wrong password", unreachableErp));
        TForm1 form(application, ansi, OnServers());
        // The block before left no text in the shared box, so this one is the refused production
        // login.
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(box.texts[0].startsWith("SQL Error: Access denied"))
            << box.texts[0].toStdString();
        // The string from the credentials is in place although the production step failed and the
        // ERP was not reached.
        EXPECT_EQ(form.dmnegocio.ConnectionString(), zv::test::ServerSetting("ZV_ERP_CONNECTION"));
    }
}

TEST_F(MainFormOnServersTest, AMissingCredentialsDirectoryChangesNothing) {
    // The variable names a directory that was never created, so the values have to come from the
    // file's lines.
    const CredentialsDirectory directory((dir_ / "no-credentials").string());
    Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                zv::test::ServerSetting("ZV_ERP_CONNECTION")));
    TForm1 form(application, ansi, OnServers());
    EXPECT_EQ(box.texts, std::vector<QString>{});
    EXPECT_TRUE(form.DBmanufab.Connected());
    EXPECT_TRUE(form.dmnegocio.Connected());
}

TEST_F(MainFormOnServersTest, AFailedStepLeavesTheStepsBeforeItDone) {
    {
        // The ERP refuses: the production connection stays open.
        Write(Lines(zv::test::ServerSetting("ZV_MYSQL_PASSWORD"),
                    "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=none"));
        TForm1 form(application, ansi, OnServers());
        // One box for the one failed step.
        EXPECT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(form.DBmanufab.Connected());
        EXPECT_FALSE(form.dmnegocio.Connected());
    }
    {
        // The production server refuses: the ERP connection is not tried, but every setting is
        // in place for the datasets that open the connections later.
        box.texts.clear();
        Write(Lines("wrong password", zv::test::ServerSetting("ZV_ERP_CONNECTION")));
        TForm1 form(application, ansi, OnServers());
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_TRUE(box.texts[0].startsWith("SQL Error: Access denied"))
            << box.texts[0].toStdString();
        // The server's message is shown to the user, so the password must not appear in it.
        EXPECT_FALSE(box.texts[0].contains("wrong password"));
        EXPECT_FALSE(form.DBmanufab.Connected());
        // The user name read from the file stays set after the refusal, which a later attempt to
        // open the connection needs.
        EXPECT_EQ(form.DBmanufab.User(), zv::test::ServerSetting("ZV_MYSQL_USER"));
        EXPECT_FALSE(form.dmnegocio.Connected());
        EXPECT_EQ(form.dmnegocio.ConnectionString(), zv::test::ServerSetting("ZV_ERP_CONNECTION"));
        // The first ERP query opens its connection with that string.
        form.sqlpedpendientes.Open();
        EXPECT_TRUE(form.dmnegocio.Connected());
    }
}

}  // namespace
}  // namespace zv::app
