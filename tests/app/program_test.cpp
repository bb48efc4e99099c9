// The built program as a process, headless: exit statuses, stop signals, config.ini beside the
// executable, and logging in with a password read through the code page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/app/child_process.h"
#include "tests/support/servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"

namespace zv::app {
namespace {

using ::zv::test::Lines;

namespace fs = std::filesystem;
using test::ChildProcess;

using ::zv::test::Program;

// No display whatever the test machine has; no service manager.
ChildProcess::Spec Headless(std::vector<std::string> args, std::string executable = Program()) {
    ChildProcess::Spec spec;
    spec.executable = std::move(executable);
    spec.args = std::move(args);
    spec.env = {{"DISPLAY", std::nullopt},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"QT_QPA_PLATFORM", std::nullopt},
                {"NOTIFY_SOCKET", std::nullopt}};
    return spec;
}

class ProgramTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        return dir_.Write(name, bytes);
    }
    // The program under another file name in the test's directory, where it looks for its
    // config.ini.
    std::string CopyProgramAs(const std::string& name) {
        const fs::path copy = dir_ / name;
        std::error_code linkFailed;
        fs::create_hard_link(Program(), copy, linkFailed);
        if (linkFailed)
            fs::copy_file(Program(), copy);
        return copy.string();
    }
    std::string Missing() const { return (dir_ / "no-such.ini").string(); }

    zv::test::TempDir dir_{"zv-program"};
};

TEST_F(ProgramTest, ABadOptionIsOneLineAndStatus2) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--interval", "0"},
        {"--cycles"},
        {"--mysql-port", "x"},
        {"--codepage", "NO-SUCH"},
        {"--minimized", "--maximized"},
        {"stray"},
        // Windows' service control manager: systemd runs the program on Linux.
        {"--install-service", "--config", "/etc/zovudevoziz/config.ini"},
        {"--uninstall-service"},
        {"--service"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0]);
        const auto r = test::Run(Headless(args));
        EXPECT_EQ(r.exitCode, 2);
        ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(r.err.starts_with("zovudevoziz: ")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ProgramTest, HelpAndVersionGoToStandardOutput) {
    const auto help = test::Run(Headless({"--help"}));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: zovudevoziz ")) << help.out;
    EXPECT_NE(help.out.find("--mysql-library PATH"), std::string::npos);
    EXPECT_NE(help.out.find("--mysql-tls MODE"), std::string::npos);
    EXPECT_NE(help.out.find("(default preferred)"), std::string::npos);
    EXPECT_NE(help.out.find("--mysql-ca FILE"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const auto version = test::Run(Headless({"--version"}));
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("zovudevoziz ")) << version.out;
}

// Without a display the program runs headless by itself: a window would abort it.
TEST_F(ProgramTest, AMissingConfigIniBesideTheExecutableIsReportedUnderTheTitle) {
    const std::string program = CopyProgramAs("ZOVU.Test");
    for (bool askHeadless : {true, false}) {
        std::vector<std::string> args = {"--cycles", "2", "--interval", "1"};
        if (askHeadless)
            args.push_back("--headless");
        const auto r = test::Run(Headless(args, program));
        // An error was reported during a run that --cycles ended.
        EXPECT_EQ(r.exitCode, 3) << r.err;
        const auto lines = Lines(r.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Zovu: The specified file was not found.");
    }
}

#ifdef ZV_WINDOW_PROGRAM
// A display that is named but does not answer (a service started from a desktop session, a
// dead SSH forwarding): one line says so, and the program runs headless instead of aborting.
TEST_F(ProgramTest, AnUnreachableDisplayMeansHeadless) {
    for (const char* platform : {"", "xcb"}) {
        auto spec = Headless({"--config", Missing(), "--cycles", "1", "--interval", "100"},
                             ZV_WINDOW_PROGRAM);
        spec.env["DISPLAY"] = ":93";
        if (platform[0] != '\0')
            spec.env["QT_QPA_PLATFORM"] = platform;
        const auto r = test::Run(spec);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_EQ(r.exitCode, 3) << r.err;
        const auto lines = Lines(r.err);
        ASSERT_GE(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0], "zovudevoziz: cannot open display :93; running without a window");
        EXPECT_EQ(lines[1], "zovudevoziz: The specified file was not found.");
    }
}

// xdotool with `args`, its output.
std::string Xdotool(std::vector<std::string> args) {
    ChildProcess::Spec spec;
    spec.executable = "/usr/bin/xdotool";
    spec.args = std::move(args);
    return test::Run(spec).out;
}

// Visible windows captioned `name` on the display, by xdotool.
std::vector<std::string> VisibleWindows(const std::string& name) {
    const auto r = Xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
    return Lines(r);
}

// Waits until `done` holds, asking at most for half a minute.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
        if (done())
            return true;
        ::usleep(100 * 1000);
    }
    return done();
}

// The window program on the display there is: a configuration error's box, captioned with the
// application title, comes while no Form1 exists; Form1 comes after the box is dismissed, and
// the cycles go on. The error stays in the window program's log.
TEST_F(ProgramTest, TheConfigurationErrorBoxComesBeforeTheWindowAndTheWindowAfterIt) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0' || !fs::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs an X display and xdotool";
    auto spec =
        Headless({"--config", Missing(), "--interval", "200", "--verbose"}, ZV_WINDOW_PROGRAM);
    spec.env.erase("DISPLAY");  // the display there is
    spec.env["XDG_STATE_HOME"] = (dir_ / "state").string();
    ChildProcess program(spec);
    // What the program wrote, for a failure: it is read only as the test waits for it.
    const auto written = [&] {
        program.Signal(SIGKILL);
        return program.Wait().err;
    };
    std::vector<std::string> boxes;
    ASSERT_TRUE(Eventually([&] { return !(boxes = VisibleWindows("zovudevoziz")).empty(); }))
        << written();
    EXPECT_TRUE(VisibleWindows("Form1").empty());
    // Cycles run while the box is up.
    program.WaitForError("cycle 2:");
    EXPECT_TRUE(VisibleWindows("Form1").empty());
    // A key pressed while a loaded X server has not yet given the box the focus is lost: pressed
    // again until the box goes.
    ASSERT_TRUE(Eventually([&] {
        if (VisibleWindows("zovudevoziz").empty())
            return true;
        Xdotool({"windowfocus", "--sync", boxes.front()});
        Xdotool({"key", "--clearmodifiers", "Return"});
        return false;
    })) << written();
    ASSERT_TRUE(Eventually([&] { return !VisibleWindows("Form1").empty(); })) << written();
    EXPECT_TRUE(VisibleWindows("zovudevoziz").empty());
    const std::size_t seen = program.Err().size();
    program.WaitForError("cycle", seen);
    program.Signal(SIGTERM);
    const auto r = program.Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream log(dir_ / "state" / "zovudevoziz" / "zovudevoziz.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(logged.find(" zovudevoziz: The specified file was not found.\n"), std::string::npos)
        << logged;
}
#endif

TEST_F(ProgramTest, ConfigurationErrorsAreReportedAndTheProgramCarriesOn) {
    fs::create_directory(dir_ / "dir");
    const struct {
        std::string file;
        std::string record;
    } cases[] = {
        {Missing(), "zovudevoziz: The specified file was not found."},
        {(dir_ / "dir").string(), "zovudevoziz: File access denied."},
        {(dir_ / std::string(300, 'n')).string(), "zovudevoziz: Invalid filename."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r = test::Run(Headless(
            {"--headless", "--config", c.file, "--cycles", "3", "--interval", "1", "--verbose"}));
        EXPECT_EQ(r.exitCode, 3);
        const auto lines = Lines(r.err);
        ASSERT_GE(lines.size(), 4u) << r.err;
        EXPECT_EQ(lines[0], c.record);
        // Three cycles ran after the failed start.
        int cycles = 0;
        for (const auto& line : lines)
            cycles += line.starts_with("zovudevoziz: cycle ");
        EXPECT_EQ(cycles, 3) << r.err;
    }
}

TEST_F(ProgramTest, AConfigIniThatOthersMayReadWithAPasswordIsWarnedAboutOnce) {
    const struct {
        const char* name;
        std::string lines;
        fs::perms mode;
        bool warned;
    } cases[] = {
        {"world-readable with a password", "127.0.0.1\nuser\nS3cret-pw\n", fs::perms(0644), true},
        {"0604", "127.0.0.1\nuser\nS3cret-pw\n", fs::perms(0604), true},
        {"0600", "127.0.0.1\nuser\nS3cret-pw\n", fs::perms(0600), false},
        {"0640", "127.0.0.1\nuser\nS3cret-pw\n", fs::perms(0640), false},
        {"world-readable without a password", "127.0.0.1\nuser\n\n", fs::perms(0644), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = Write("config.ini", c.lines);
        fs::permissions(config, c.mode);
        // Port 1: the production server is refused at once; three cycles still run.
        const auto r = test::Run(Headless({"--headless", "--config", config, "--mysql-port", "1",
                                           "--cycles", "3", "--interval", "1", "--verbose"}));
        EXPECT_EQ(r.exitCode, 3) << r.err;
        const auto lines = Lines(r.err);
        int warnings = 0;
        for (const auto& line : lines)
            warnings += line.starts_with("zovudevoziz: warning: ");
        EXPECT_EQ(warnings, c.warned ? 1 : 0) << r.err;
        if (c.warned) {
            ASSERT_FALSE(lines.empty());
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
            EXPECT_EQ(lines[0], "zovudevoziz: warning: " + config +
                                    " holds a password and every user may read it (mode " + mode +
                                    "); make it 0600 or 0640")
                << r.err;
        }
        EXPECT_EQ(r.err.find("S3cret-pw"), std::string::npos);
        int cycles = 0;
        for (const auto& line : lines)
            cycles += line.starts_with("zovudevoziz: cycle ");
        EXPECT_EQ(cycles, 3) << r.err;
    }
}

TEST_F(ProgramTest, StopSignalsCloseTheProgramWithStatus0) {
    for (int signal : {SIGTERM, SIGINT}) {
        ChildProcess child(Headless(
            {"--headless", "--config", Missing(), "--cycles", "1000", "--interval", "600000"}));
        // Up and running: the creation handler has reported its error.
        ASSERT_NE(child.WaitForErrorLine(), "");
        child.Signal(signal);
        const auto r = child.Wait();
        EXPECT_EQ(r.signal, 0) << strsignal(signal);
        EXPECT_EQ(r.exitCode, 0) << strsignal(signal);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
}

// Signals repeated until the process is gone, as from `timeout` and its process-group signal or
// an impatient Ctrl-C: the ones that arrive while it closes down change nothing.
TEST_F(ProgramTest, RepeatedStopSignalsStillEndWithStatus0) {
    for (int run = 0; run < 5; ++run) {
        ChildProcess child(Headless(
            {"--headless", "--config", Missing(), "--cycles", "1000", "--interval", "600000"}));
        ASSERT_NE(child.WaitForErrorLine(), "");
        const pid_t pid = child.Pid();
        for (;;) {
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
            ::usleep(2000);
            // Ended, but left to be reaped by Wait().
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT), 0);
            if (info.si_pid == pid)
                break;
        }
        const auto r = child.Wait();
        EXPECT_EQ(r.signal, 0) << "run " << run;
        EXPECT_EQ(r.exitCode, 0) << "run " << run;
    }
}

TEST_F(ProgramTest, AStartUpFailureOutsideTheCreationHandlerIsStatus1) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own to report anything";
#endif
    // With one descriptor left after the loader's, the stop-signal pipe cannot be made.
    auto spec = Headless({"--headless", "--config", Missing(), "--cycles", "1"});
    spec.openFileLimit = 4;
    const auto r = test::Run(spec);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_TRUE(
        lines[0].starts_with("Application Error: Exception zv::Error in module "
                             "zovudevoziz at "))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with(". Too many open files."));
}

// Against the private servers of scripts/servers.
class ProgramOnServersTest : public ProgramTest {
  protected:
    // A config.ini for the private servers; `password` and the user as bytes of the file.
    std::string Config(const std::string& user, const std::string& password) {
        return Write("config.ini", zv::test::ServerSetting("ZV_MYSQL_HOST") + "\r\n" + user +
                                       "\r\n" + password + "\r\n\r\n" +
                                       zv::test::ServerSetting("ZV_ERP_CONNECTION") + "\r\n");
    }
    ChildProcess::Spec Against(const std::string& config, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--headless",
                                         "--config",
                                         config,
                                         "--mysql-port",
                                         zv::test::ServerSetting("ZV_MYSQL_PORT"),
                                         "--mysql-library",
                                         zv::test::ServerSetting("ZV_MYSQL_LIBRARY"),
                                         "--interval",
                                         "1"};
        args.insert(args.end(), more.begin(), more.end());
        return Headless(args);
    }
    // Runs SQL as root through the server's own client.
    void Sql(const std::string& statements) {
        ChildProcess::Spec spec;
        spec.executable = fs::exists("/usr/bin/mariadb") ? "/usr/bin/mariadb" : "/usr/bin/mysql";
        spec.args = {"--no-defaults",
                     "--protocol=tcp",
                     "--host=" + zv::test::ServerSetting("ZV_MYSQL_HOST"),
                     "--port=" + zv::test::ServerSetting("ZV_MYSQL_PORT"),
                     "--user=" + zv::test::ServerSetting("ZV_MYSQL_USER"),
                     "--default-character-set=utf8mb4",
                     "-e",
                     statements};
        spec.env = {{"MYSQL_PWD", zv::test::ServerSetting("ZV_MYSQL_PASSWORD")}};
        const auto r = test::Run(spec);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};

TEST_F(ProgramOnServersTest, RunsItsCyclesAndEndsWithStatus0) {
    const std::string config = Config(zv::test::ServerSetting("ZV_MYSQL_USER"),
                                      zv::test::ServerSetting("ZV_MYSQL_PASSWORD"));
    const auto quiet = test::Run(Against(config, {"--cycles", "2"}));
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const auto verbose = test::Run(Against(config, {"--cycles", "2", "--verbose"}));
    EXPECT_EQ(verbose.exitCode, 0) << verbose.err;
    const auto lines = Lines(verbose.err);
    ASSERT_EQ(lines.size(), 2u) << verbose.err;
    EXPECT_TRUE(lines[0].starts_with("zovudevoziz: cycle 1: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("zovudevoziz: cycle 2: ")) << lines[1];
}

TEST_F(ProgramOnServersTest, APasswordIsReadThroughTheCodePage) {
    const std::string user = "zv_enye_" + std::to_string(::getpid());
    std::string create;
    for (const char* host : {"%", "localhost", "127.0.0.1"}) {
        const std::string account = "'" + user + "'@'" + host + "'";
        create += "DROP USER IF EXISTS " + account + "; CREATE USER " + account +
                  " IDENTIFIED BY 'contraseña'; GRANT ALL ON manufab.* TO " + account + ";";
    }
    Sql(create);

    // The same password saved in CP1252 and in UTF-8; the program reads CP1252.
    const auto cp1252 = test::Run(Against(Config(user,
                                                 "contrase\xF1"
                                                 "a"),
                                          {"--cycles", "1"}));
    EXPECT_EQ(cp1252.exitCode, 0) << cp1252.err;
    EXPECT_EQ(cp1252.err, "");
    const auto utf8 = test::Run(Against(Config(user,
                                               "contrase\xC3\xB1"
                                               "a"),
                                        {"--cycles", "1"}));
    EXPECT_EQ(utf8.exitCode, 3);
    const auto lines = Lines(utf8.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("zovudevoziz: SQL Error: Access denied for user '" + user))
        << lines[0];
    // The password never shows.
    EXPECT_EQ(utf8.err.find("contrase"), std::string::npos);
    // Read as UTF-8 the other way round.
    const auto asUtf8 = test::Run(Against(Config(user,
                                                 "contrase\xC3\xB1"
                                                 "a"),
                                          {"--cycles", "1", "--codepage", "UTF-8"}));
    EXPECT_EQ(asUtf8.exitCode, 0) << asUtf8.err;

    std::string drop;
    for (const char* host : {"%", "localhost", "127.0.0.1"}) {
        drop += "DROP USER IF EXISTS '" + user + "'@'" + host + "';";
    }
    Sql(drop);
}

}  // namespace
}  // namespace zv::app
