// zovudevoziz.exe, the Windows build, run under wine against the private servers beside the
// Linux program run the same way: the same tables for the same ERP rows, the same refused login,
// and the service's life under wine's service manager. scripts/windows test runs it with
// ZV_WINE (wine's loader) and ZV_WINDOWS_PROGRAM (the built zovudevoziz.exe) set.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/sync_fixture.h"
#include "tests/support/servers.h"

namespace zv::test {
namespace {

using app::test::ChildProcess;

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        ADD_FAILURE() << name << " is not set: run these tests through scripts/windows test";
    return value != nullptr ? value : "";
}

// The five production tables and the one a cycle leaves empty.
const char* const kTables[] = {"pedidospendientes", "pedidostmp",    "articulos",
                               "pedidos",           "lineaspedidos", "lineaspedidostmp"};

// "wine zovudevoziz.exe ARGS".
ChildProcess::Spec Windows(std::vector<std::string> args) {
    ChildProcess::Spec spec;
    spec.executable = Setting("ZV_WINE");
    args.insert(args.begin(), Setting("ZV_WINDOWS_PROGRAM"));
    spec.args = std::move(args);
    spec.env = {{"WINEDEBUG", "-all"}};
    return spec;
}

// A command of wine's own (sc), its output.
ChildProcess::Result Wine(std::vector<std::string> args) {
    ChildProcess::Spec spec;
    spec.executable = Setting("ZV_WINE");
    spec.args = std::move(args);
    spec.env = {{"WINEDEBUG", "-all"}};
    return app::test::Run(spec);
}

// The first line of `text`, without its line break.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

// A config.ini with a password the server refuses.
void WriteWrongPassword(const std::filesystem::path& config, const std::string& erpLine) {
    std::ofstream(config, std::ios::binary | std::ios::trunc)
        << ServerSetting("ZV_MYSQL_HOST") << "\r\n"
        << ServerSetting("ZV_MYSQL_USER") << "\r\n"
        << "Wr0ng-Passw0rd\r\n\r\n"
        << erpLine << "\r\n";
}

class WineProgramTest : public SyncTest, public ::testing::WithParamInterface<std::string> {
  protected:
    std::string ErpLine() const override {
        return GetParam() == "freetds" ? erp.AdoConnectionString() : erp.ConnectionString();
    }

    std::vector<std::string> RunArguments(int cycles) const {
        return {"--headless",   "--verbose",
                "--config",     (dir / "config.ini").string(),
                "--cycles",     std::to_string(cycles),
                "--interval",   "20",
                "--mysql-port", ServerSetting("ZV_MYSQL_PORT")};
    }

    void EmptyProduction() {
        for (const char* table : kTables)
            Production(std::string("delete from ") + table);
    }

    std::vector<std::vector<std::string>> Tables() {
        std::vector<std::vector<std::string>> tables;
        for (const char* table : kTables)
            tables.push_back(Table(table));
        return tables;
    }
};

TEST_P(WineProgramTest, CyclesLeaveTheTablesTheLinuxProgramLeaves) {
    SeedOrderBook();
    const auto onLinux = RunCycles(2);
    ASSERT_EQ(onLinux.exitCode, 0) << onLinux.err;
    const auto expected = Tables();
    ASSERT_FALSE(expected[0].empty());

    EmptyProduction();
    const auto windows = app::test::Run(Windows(RunArguments(2)));
    ASSERT_EQ(windows.exitCode, 0) << windows.err;
    EXPECT_EQ(Tables(), expected);
}

TEST_P(WineProgramTest, AWrongPasswordIsStatus3WithTheLinuxProgramsMessage) {
    WriteWrongPassword(dir / "config.ini", ErpLine());
    const auto onLinux = RunCycles(1);
    const auto windows = app::test::Run(Windows(RunArguments(1)));
    EXPECT_EQ(onLinux.exitCode, 3) << onLinux.err;
    EXPECT_EQ(windows.exitCode, 3) << windows.err;
    EXPECT_NE(windows.err.find("Access denied"), std::string::npos) << windows.err;
    EXPECT_EQ(windows.err.find("Wr0ng-Passw0rd"), std::string::npos) << windows.err;
    // The same record; standard error is a text stream on Windows, its lines end in CR LF.
    EXPECT_EQ(FirstLine(windows.err), FirstLine(onLinux.err));
}

INSTANTIATE_TEST_SUITE_P(Links, WineProgramTest, ::testing::Values("psqlodbc", "freetds"),
                         [](const auto& info) { return info.param; });

// The service installed with the run's options, started, stopped and removed with wine's sc;
// while it runs, its error records go to the log beside the executable.
class WineServiceTest : public SyncTest {
  protected:
    void TearDown() override {
        app::test::Run(Windows({"--uninstall-service", "--service-name", name_}));
        SyncTest::TearDown();
    }

    std::string Log() const {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits up to a minute for `done`; the deadline is the test's only timed part.
    template <typename Done>
    bool Within(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }

    bool InState(const char* state) {
        return Wine({"sc", "query", name_}).out.find(state) != std::string::npos;
    }

    // Wine's service manager may have started it already: an automatic service starts with
    // wine's own start-up, which a later wine command may be.
    bool Start() {
        Wine({"sc", "start", name_});
        return Within([&] { return InState("RUNNING"); });
    }
    bool Stop() {
        Wine({"sc", "stop", name_});
        return Within([&] { return InState("STOPPED"); });
    }

    const std::string name_ = "zv-test-" + std::to_string(::getpid());
    // Beside the config.ini it reads, named after the program.
    const std::filesystem::path log_ =
        dir /
        std::filesystem::path(Setting("ZV_WINDOWS_PROGRAM")).filename().replace_extension(".log");
};

TEST_F(WineServiceTest, InstalledStartedStoppedAndRemovedWithItsErrorsInTheLog) {
    SeedOrderBook();
    std::filesystem::remove(log_);
    const auto install = app::test::Run(Windows(
        {"--install-service", "--service-name", name_, "--config", (dir / "config.ini").string(),
         "--interval", "200", "--mysql-port", ServerSetting("ZV_MYSQL_PORT")}));
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const auto again = app::test::Run(Windows({"--install-service", "--service-name", name_}));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("Cannot install service " + name_ + ": "), std::string::npos)
        << again.err;

    ASSERT_TRUE(Start());
    EXPECT_TRUE(Within([&] { return !Table("pedidos").empty(); })) << Log();
    ASSERT_TRUE(Stop());
    EXPECT_NE(Log().find("service " + name_ + " started"), std::string::npos) << Log();
    // A stop request ends the program as SIGTERM does: status 0.
    EXPECT_NE(Log().find("service " + name_ + " stopped, exit code 0"), std::string::npos) << Log();
    EXPECT_EQ(Table("pedidos").size(), 2u);

    // A refused login: the program's own record, in the log, without the password.
    WriteWrongPassword(dir / "config.ini", ErpLine());
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Within([&] { return Log().find("Access denied") != std::string::npos; })) << Log();
    EXPECT_EQ(Log().find("Wr0ng-Passw0rd"), std::string::npos);
    ASSERT_TRUE(Stop());

    const auto uninstall =
        app::test::Run(Windows({"--uninstall-service", "--service-name", name_}));
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
    EXPECT_NE(Wine({"sc", "query", name_}).exitCode, 0);
}

// Without config.ini the service stops at once, its log naming the file: no time-out, no
// service left running that does nothing.
TEST_F(WineServiceTest, WithoutConfigIniItStopsAndItsLogSaysWhy) {
    std::filesystem::remove(log_);
    const std::filesystem::path config = dir / "config.ini";
    std::filesystem::remove(config);
    const auto install = app::test::Run(
        Windows({"--install-service", "--service-name", name_, "--config", config.string()}));
    ASSERT_EQ(install.exitCode, 0) << install.err;
    Wine({"sc", "start", name_});
    EXPECT_TRUE(Within([&] { return InState("STOPPED"); }));
    EXPECT_TRUE(Within([&] {
        return Log().find(
                   "config.ini: The specified file was not found; the service does not "
                   "run without it") != std::string::npos;
    })) << Log();
    EXPECT_NE(Log().find("stopped, exit code 1"), std::string::npos) << Log();
}

}  // namespace
}  // namespace zv::test
