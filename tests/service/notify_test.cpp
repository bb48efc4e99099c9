// The built program, headless, as a service manager sees it: the test binds the notification
// socket, starts the program with NOTIFY_SOCKET and WATCHDOG_USEC, and reads what it reports.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/sync_fixture.h"
#include "tests/service/notify_socket.h"
#include "tests/support/servers.h"

namespace zv::test {
namespace {

// The production server as the status names it.
std::string Node() {
    return ServerSetting("ZV_MYSQL_HOST") + ":" + ServerSetting("ZV_MYSQL_PORT");
}

using namespace std::chrono_literals;
using app::test::ChildProcess;

long Count(const std::vector<std::string>& messages, const std::string& message) {
    return std::count(messages.begin(), messages.end(), message);
}

// Runs `undo` at the end of the scope, whatever the test's assertions did.
class Finally {
  public:
    explicit Finally(std::function<void()> undo) : undo_(std::move(undo)) {}
    ~Finally() { undo_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

  private:
    std::function<void()> undo_;
};

class ServiceTest : public SyncTest {
  protected:
    void SetUp() override {
        SyncTest::SetUp();
        erp.Run("INSERT INTO articulos VALUES ('E1', 'TOR-M8', 'Tornillo M8')");
    }

    // Orders `first` to `last`, each with one header and one pending line.
    void Orders(int first, int last) {
        const std::string rows = " FROM generate_series(" + std::to_string(first) + ", " +
                                 std::to_string(last) + ") AS g";
        erp.Run(
            "INSERT INTO cabpedcli SELECT 'E1', 'A', 2026, g, '2026-12-01', '2026-12-20', "
            "'Cliente', '', '', '', '', ''" +
            rows);
        erp.Run("INSERT INTO ComPedCli SELECT 'E1', 'A', 2026, g, 1, 10, 'TOR-M8', 5, 0, 0" + rows);
        erp.Run("INSERT INTO LinPedCli SELECT 'E1', 'A', 2026, g, 1, ''" + rows);
    }

    // The program as the unit runs it, 100 ms between cycles, reporting to `supervisor` only;
    // without `cycles` it runs until it is stopped.
    ChildProcess::Spec Service(const NotifySocket& supervisor, const std::string& watchdogUsec,
                               std::optional<int> cycles = std::nullopt) const {
        auto spec = Program(cycles.value_or(1), 100);
        std::erase(spec.args, "--verbose");
        if (!cycles) {
            const auto option = std::find(spec.args.begin(), spec.args.end(), "--cycles");
            spec.args.erase(option, option + 2);
        }
        spec.env["NOTIFY_SOCKET"] = supervisor.Address();
        spec.env["WATCHDOG_USEC"] = watchdogUsec;
        return spec;
    }
};

// Messages until the n-th one starting with `prefix`, that one included.
std::vector<std::string> UntilNth(NotifySocket& supervisor, const std::string& prefix, int n) {
    std::vector<std::string> all;
    for (int i = 0; i < n; ++i) {
        const auto some = supervisor.Until(prefix);
        all.insert(all.end(), some.begin(), some.end());
        if (some.empty() || !some.back().starts_with(prefix))
            break;
    }
    return all;
}

std::vector<std::string> Statuses(const std::vector<std::string>& messages) {
    std::vector<std::string> statuses;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(statuses),
                 [](const std::string& m) { return m.starts_with("STATUS="); });
    return statuses;
}

constexpr const char* kWaiting = "STATUS=waiting; last cycle: ";

TEST_F(ServiceTest, ReportsReadyStatusPingsAndStopping) {
    Orders(1, 1);
    NotifySocket supervisor;
    ChildProcess program(Service(supervisor, "200000"));

    const auto running = UntilNth(supervisor, kWaiting, 3);
    ASSERT_FALSE(running.empty());
    EXPECT_EQ(running.front(), "READY=1") << Joined(running);
    ASSERT_TRUE(running.back().starts_with(kWaiting)) << Joined(running);
    EXPECT_EQ(Count(running, "READY=1"), 1) << Joined(running);
    // Pings at most four a period (50 ms) and cycles 100 ms apart: every tick pings.
    EXPECT_GE(Count(running, "WATCHDOG=1"), 3) << Joined(running);
    // The state when a cycle starts and when it ends: the last one's counts, the next one's
    // time.
    const auto statuses = Statuses(running);
    ASSERT_EQ(statuses.size(), 6u) << Joined(running);
    for (std::size_t i = 0; i < statuses.size(); i += 2) {
        EXPECT_TRUE(statuses[i].starts_with("STATUS=running a cycle; last cycle: ")) << statuses[i];
        EXPECT_NE(statuses[i + 1].find("; next cycle at "), std::string::npos) << statuses[i + 1];
    }
    EXPECT_TRUE(statuses[0].starts_with("STATUS=running a cycle; last cycle: none yet"))
        << statuses[0];
    EXPECT_NE(statuses[1].find(", 1 lines and 1 headers read, 3 rows added, on " + Node() + "; "),
              std::string::npos)
        << statuses[1];
    EXPECT_NE(statuses[3].find(", 1 lines and 1 headers read, 0 rows added, on " + Node() + "; "),
              std::string::npos)
        << statuses[3];

    program.Signal(SIGTERM);
    const auto closing = supervisor.Until("STOPPING=1");
    ASSERT_FALSE(closing.empty());
    EXPECT_EQ(closing.back(), "STOPPING=1") << Joined(closing);
    const auto run = program.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// A service manager that reads nothing (hung, or slow) holds nothing up: its queue takes ten
// messages, the program sends far more, and what cannot go now is dropped.
TEST_F(ServiceTest, ASupervisorThatReadsNothingHoldsNothingUp) {
    Orders(1, 1);
    NotifySocket supervisor;
    // Pings at most every 5 ms and two statuses a cycle, over 20 cycles 100 ms apart; a
    // program held up is killed after a minute.
    auto spec = Service(supervisor, "20000", 20);
    spec.args.insert(spec.args.begin(), {"--signal=KILL", "60", spec.executable});
    spec.executable = "/usr/bin/timeout";
    const auto run = app::test::Run(spec);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Table("lineaspedidos").size(), 1u);
}

TEST_F(ServiceTest, PingsGoOnInsideALongCycle) {
    Orders(1, 2000);
    NotifySocket supervisor;
    // Pings at most every 5 ms, while the copy of 2000 rows takes far longer.
    ChildProcess program(Service(supervisor, "20000", 1));

    const auto messages = supervisor.Until(kWaiting);
    ASSERT_FALSE(messages.empty());
    ASSERT_NE(messages.back().find(", 2000 lines and 2000 headers read, "), std::string::npos)
        << Joined(messages);
    // The timer is off while the cycle writes, so every ping after the cycle started came from
    // inside it.
    const auto started = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.starts_with("STATUS=running a cycle");
    });
    ASSERT_NE(started, messages.end()) << Joined(messages);
    EXPECT_GE(std::count(started, messages.end(), std::string("WATCHDOG=1")), 2)
        << Joined(messages);
    EXPECT_EQ(program.Wait().exitCode, 0);
    EXPECT_EQ(Table("lineaspedidos").size(), 2000u);
}

TEST_F(ServiceTest, AFailingCycleIsRetriedWithPingsGoingOnAndTheSameProcessRepairs) {
    Orders(1, 2);
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    Orders(3, 3);
    Production("alter table pedidospendientes drop column numlinea");
    bool dropped = true;
    const auto restore = [&] {
        if (std::exchange(dropped, false)) {
            Production(
                "alter table pedidospendientes add column numlinea int not null after "
                "idlinped");
        }
    };
    Finally restoreAnyway(restore);
    NotifySocket supervisor;
    ChildProcess program(Service(supervisor, "200000"));

    const auto failing = supervisor.Until("STATUS=retrying after an error: ");
    ASSERT_FALSE(failing.empty());
    ASSERT_TRUE(failing.back().starts_with(
        "STATUS=retrying after an error: pedpendientes: Field 'numlinea' not found.; last cycle: "
        "none yet; next attempt at "))
        << Joined(failing);
    // The program goes on trying, and its pings say so: ten watchdog periods of them.
    const auto retrying = supervisor.Until("no such message", 2s);
    EXPECT_GE(Count(retrying, "WATCHDOG=1"), 10) << Joined(retrying);
    EXPECT_GE(Statuses(retrying).size(), 2u) << Joined(retrying);
    for (const auto& status : Statuses(retrying)) {
        EXPECT_TRUE(status.starts_with("STATUS=running a cycle; last cycle: none yet") ||
                    status.starts_with("STATUS=retrying after an error: "))
            << status;
    }

    // Repaired: the same process's next attempt rebuilds the snapshot and adds what the failed
    // ones did not.
    restore();
    const auto repaired = supervisor.Until(kWaiting, 60s);
    ASSERT_FALSE(repaired.empty());
    EXPECT_NE(repaired.back().find(", 3 lines and 3 headers read, 2 rows added, on " + Node() +
                                   "; next cycle at "),
              std::string::npos)
        << Joined(repaired);
    program.Signal(SIGTERM);
    EXPECT_EQ(supervisor.Until("STOPPING=1").back(), "STOPPING=1");
    const auto run = program.Wait();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("zovudevoziz: pedpendientes: Field 'numlinea' not found"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Table("pedidospendientes").size(), 3u);
    EXPECT_EQ(Table("lineaspedidos").size(), 3u);
}

TEST_F(ServiceTest, AbstractSocketAddress) {
    NotifySocket supervisor(/*abstract=*/true);
    ChildProcess program(Service(supervisor, "200000", 1));

    const auto messages = supervisor.Until("STOPPING=1");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "READY=1") << Joined(messages);
    EXPECT_EQ(messages.back(), "STOPPING=1") << Joined(messages);
    EXPECT_EQ(program.Wait().exitCode, 0);
}

}  // namespace
}  // namespace zv::test
