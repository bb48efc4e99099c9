// The built program, headless, as a service manager sees it: the test binds the notification
// socket, starts the program with NOTIFY_SOCKET and WATCHDOG_USEC, and reads what it reports.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/sync_fixture.h"
#include "tests/service/notify_socket.h"

namespace zv::test {
namespace {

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

TEST_F(ServiceTest, ReportsReadyStatusPingsAndStopping) {
    Orders(1, 1);
    NotifySocket supervisor;
    ChildProcess program(Service(supervisor, "200000"));

    const auto running = supervisor.Until("STATUS=cycle 3:");
    ASSERT_FALSE(running.empty());
    EXPECT_EQ(running.front(), "READY=1") << Joined(running);
    ASSERT_TRUE(running.back().starts_with("STATUS=cycle 3:")) << Joined(running);
    EXPECT_EQ(Count(running, "READY=1"), 1) << Joined(running);
    // Pings at most four a period (50 ms) and cycles 100 ms apart: every tick pings.
    EXPECT_GE(Count(running, "WATCHDOG=1"), 3) << Joined(running);
    // The status is the summary of the cycle that just ended.
    std::vector<std::string> statuses;
    std::copy_if(running.begin(), running.end(), std::back_inserter(statuses),
                 [](const std::string& m) { return m.starts_with("STATUS="); });
    ASSERT_EQ(statuses.size(), 3u) << Joined(running);
    EXPECT_TRUE(statuses[0].starts_with(
        "STATUS=cycle 1: 1 pending lines, 1 headers; added 1 articles, 1 orders, 1 order lines; "))
        << statuses[0];
    EXPECT_TRUE(statuses[1].starts_with(
        "STATUS=cycle 2: 1 pending lines, 1 headers; added 0 articles, 0 orders, 0 order lines; "))
        << statuses[1];

    program.Signal(SIGTERM);
    const auto closing = supervisor.Until("STOPPING=1");
    ASSERT_FALSE(closing.empty());
    EXPECT_EQ(closing.back(), "STOPPING=1") << Joined(closing);
    const auto run = program.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST_F(ServiceTest, PingsGoOnInsideALongCycle) {
    Orders(1, 2000);
    NotifySocket supervisor;
    // Pings at most every 5 ms, while the copy of 2000 rows takes far longer.
    ChildProcess program(Service(supervisor, "20000", 1));

    const auto messages = supervisor.Until("STATUS=cycle 1:");
    ASSERT_FALSE(messages.empty());
    ASSERT_TRUE(messages.back().starts_with("STATUS=cycle 1: 2000 pending lines, 2000 headers"))
        << Joined(messages);
    // One ping comes with the tick; the timer is off while the cycle writes, so every further
    // one came from inside the cycle.
    EXPECT_GE(Count(messages, "WATCHDOG=1"), 2) << Joined(messages);
    EXPECT_EQ(program.Wait().exitCode, 0);
    EXPECT_EQ(Table("lineaspedidos").size(), 2000u);
}

TEST_F(ServiceTest, FailureThatLeavesTheTimerOffStopsThePingsAndARestartRepairs) {
    Orders(1, 2);
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    Orders(3, 3);
    {
        Production("alter table pedidospendientes drop column numlinea");
        Finally restore([this] {
            Production(
                "alter table pedidospendientes add column numlinea int not null after "
                "idlinped");
        });
        NotifySocket supervisor;
        ChildProcess program(Service(supervisor, "200000"));

        const auto failing = supervisor.Until("STATUS=cycle 1:");
        ASSERT_FALSE(failing.empty());
        ASSERT_EQ(failing.back(), "STATUS=cycle 1: failed; timer off") << Joined(failing);
        // From here on a ping would keep a program that does nothing alive. Ten watchdog
        // periods of silence: a slow machine can only make this pass wrongly, never fail.
        const auto after = supervisor.Until("WATCHDOG=1", 2s);
        EXPECT_EQ(after, std::vector<std::string>{}) << Joined(after);

        program.Signal(SIGTERM);
        EXPECT_EQ(supervisor.Until("STOPPING=1"), std::vector<std::string>{"STOPPING=1"});
        const auto run = program.Wait();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.err.find("zovudevoziz: pedpendientes: Field 'numlinea' not found"),
                  std::string::npos)
            << run.err;
        // Rolled back: the snapshot keeps the first cycle's lines, the new one never reached
        // production.
        EXPECT_EQ(Table("pedidospendientes").size(), 2u);
        EXPECT_EQ(Table("lineaspedidos").size(), 2u);
    }

    // What the supervisor does next: start it again. Its first cycle rebuilds the snapshot and
    // adds what the failed one did not.
    NotifySocket supervisor;
    ChildProcess program(Service(supervisor, "200000", 1));
    const auto restarted = supervisor.Until("STATUS=cycle 1:");
    ASSERT_FALSE(restarted.empty());
    EXPECT_TRUE(
        restarted.back().starts_with("STATUS=cycle 1: 3 pending lines, 3 headers; added "
                                     "0 articles, 1 orders, 1 order lines; "))
        << Joined(restarted);
    EXPECT_EQ(program.Wait().exitCode, 0);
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
