// The driver with a fake synchroniser and a fake front end: every end is heard, whatever the
// job did, and the watchdog hears beats only while cycles happen. Runs under ThreadSanitizer.
#include "app/run/driver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "app/run/cycle_runner.h"
#include "app/run/service_status.h"

namespace zv::app {
namespace {

using namespace std::chrono_literals;
using Clock = FrontEnd::Clock;

// What a cycle of the fake does.
enum class Act { Write, Throw, ThrowOther, Hang };

// A synchroniser whose cycles do what the test says, on the worker's thread.
class FakeRunner : public CycleRunner {
  public:
    void Configure() override {
        std::lock_guard lock(mutex_);
        if (configureFails_)
            throw std::runtime_error("The specified file was not found");
    }
    CycleOutcome Run(const Cycle::Progress& progress) override {
        Act act;
        {
            std::unique_lock lock(mutex_);
            act = acts_.empty() ? Act::Write : acts_.front();
            if (!acts_.empty())
                acts_.pop_front();
            ++started_;
            startedAt_ = Clock::now();
        }
        changed_.notify_all();
        progress.step(CycleStep::ReadingLines);
        switch (act) {
            case Act::Throw:
                throw std::runtime_error("lost in the middle");
            case Act::ThrowOther:
                throw 42;
            case Act::Hang: {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return released_; });
                break;
            }
            case Act::Write:
                break;
        }
        CycleOutcome outcome;
        outcome.report.lines = 1;
        return outcome;
    }
    void FailOver() override {}

    void Script(std::initializer_list<Act> acts, bool configureFails = false) {
        std::lock_guard lock(mutex_);
        acts_.assign(acts);
        configureFails_ = configureFails;
    }
    int Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    Clock::time_point LastStartedAt() {
        std::lock_guard lock(mutex_);
        return startedAt_;
    }
    // Lets a hanging cycle go on.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Act> acts_;         // guarded by mutex_
    bool configureFails_ = false;  // guarded by mutex_
    bool released_ = false;        // guarded by mutex_
    int started_ = 0;              // guarded by mutex_
    Clock::time_point startedAt_;  // guarded by mutex_
};

// A front end whose loop the test runs: posted calls and wakes, as a real loop would.
class FakeFront : public FrontEnd {
  public:
    void Post(std::function<void()> f) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(f));
        }
        arrived_.notify_all();
    }
    void WakeAt(Clock::time_point at) override { wakeAt = at; }
    void Show(const SyncState& state) override { phases.push_back(state.phase); }
    void ShowError(const std::string& text) override { journal.push_back("error: " + text); }
    void Configured() override { journal.push_back("configured"); }
    void End(int s) override { status = s; }
    void Abandon(int s) override {
        abandoned = true;
        abandonedAt = Clock::now();
        status = s;
    }

    // Runs the loop until `done` holds or `most` passed; waits for posts and wakes only.
    bool RunUntil(Driver& driver, const std::function<bool()>& done,
                  std::chrono::milliseconds most = 10s) {
        const Clock::time_point limit = Clock::now() + most;
        while (!done() && Clock::now() < limit) {
            std::deque<std::function<void()>> ready;
            {
                std::unique_lock lock(mutex_);
                arrived_.wait_until(lock, std::min(limit, wakeAt.value_or(limit)),
                                    [this] { return !posted_.empty(); });
                ready.swap(posted_);
            }
            for (const auto& f : ready)
                f();
            if (!status && wakeAt && Clock::now() >= *wakeAt) {
                wakeAt.reset();
                driver.Wake();
            }
        }
        return done();
    }

    // The loop's thread only.
    std::optional<Clock::time_point> wakeAt;
    std::vector<std::string> journal;
    std::vector<SyncState::Phase> phases;
    std::optional<int> status;
    bool abandoned = false;
    Clock::time_point abandonedAt;

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;  // guarded by mutex_
};

class FakeService : public ServiceStatus {
  public:
    explicit FakeService(std::chrono::milliseconds period) : period_(period) {}
    std::chrono::milliseconds BeatPeriod() const override { return period_; }
    void Ready() override { ready = true; }
    void Status(const std::string& /*line*/) override {}
    void Stopping() override { stopping = true; }
    void Beat() override { beats.push_back(Clock::now()); }

    bool ready = false;
    bool stopping = false;
    std::vector<Clock::time_point> beats;

  private:
    std::chrono::milliseconds period_;
};

struct Ends : CycleListener {
    std::vector<CycleEnd> ends;
    void CycleEnded(const CycleEnd& end) override { ends.push_back(end); }
};

class DriverTest : public ::testing::Test {
  protected:
    RunRules Rules(std::chrono::milliseconds stuckAfter = 0ms) {
        RunRules rules;
        rules.interval = 20ms;
        rules.stuckAfter = stuckAfter;
        return rules;
    }
    FakeRunner runner;
    FakeFront front;
    FakeService service{0ms};
    Ends ends;
};

TEST_F(DriverTest, AConfigurationErrorIsShownBeforeTheWindowAndCyclesGoOnAfterIt) {
    runner.Script({}, true);
    Driver driver(runner, front, service, Rules());
    driver.Listen(ends);
    driver.Start();
    ASSERT_TRUE(front.RunUntil(driver, [&] { return ends.ends.size() >= 2; }));
    EXPECT_EQ(front.journal,
              (std::vector<std::string>{"error: The specified file was not found.", "configured"}));
    EXPECT_TRUE(service.ready);
    driver.Stop(StopBy::Close);
    ASSERT_TRUE(front.RunUntil(driver, [&] { return front.status.has_value(); }));
}

// Whatever escapes a cycle, of whatever type, is a failed cycle with its message; the next one
// starts all the same.
TEST_F(DriverTest, AnEscapingExceptionOfAnyTypeIsAFailedCycleAndTheNextOneStarts) {
    runner.Script({Act::Throw, Act::ThrowOther, Act::Write});
    Driver driver(runner, front, service, Rules());
    driver.Listen(ends);
    driver.Start();
    ASSERT_TRUE(front.RunUntil(driver, [&] { return ends.ends.size() >= 3; }));
    ASSERT_TRUE(ends.ends[0].outcome.failure);
    EXPECT_EQ(ends.ends[0].outcome.failure->message, "lost in the middle");
    ASSERT_TRUE(ends.ends[1].outcome.failure);
    EXPECT_EQ(ends.ends[1].outcome.failure->message, "Unknown exception");
    EXPECT_FALSE(ends.ends[2].outcome.failure);
    EXPECT_EQ(ends.ends[1].next.ending, NextStep::Ending::Failed);
    EXPECT_EQ(front.journal[0], "configured");
    EXPECT_EQ(front.journal[1], "error: lost in the middle.");
    EXPECT_EQ(front.journal[2], "error: Unknown exception.");
    driver.Stop(StopBy::Close);
    ASSERT_TRUE(front.RunUntil(driver, [&] { return front.status.has_value(); }));
    EXPECT_EQ(*front.status, 0);
}

TEST_F(DriverTest, ACloseDuringACycleEndsOnceItReturnsAndStartsNoOther) {
    runner.Script({Act::Hang});
    Driver driver(runner, front, service, Rules());
    driver.Listen(ends);
    driver.Start();
    ASSERT_TRUE(front.RunUntil(driver, [&] { return runner.Started() == 1; }));
    driver.Stop(StopBy::Close);
    EXPECT_TRUE(driver.State().closing);
    EXPECT_TRUE(service.stopping);
    // Long past the interval: still waiting for the cycle, nothing ended, nothing else started.
    front.RunUntil(
        driver, [&] { return front.status.has_value(); }, 300ms);
    EXPECT_FALSE(front.status);
    runner.Release();
    ASSERT_TRUE(front.RunUntil(driver, [&] { return front.status.has_value(); }));
    EXPECT_EQ(*front.status, 0);
    EXPECT_FALSE(front.abandoned);
    EXPECT_EQ(ends.ends.size(), 1u);
    EXPECT_EQ(runner.Started(), 1);
}

TEST_F(DriverTest, AStopWhileWaitingEndsAtOnce) {
    Driver driver(runner, front, service, Rules());
    driver.Start();
    ASSERT_TRUE(
        front.RunUntil(driver, [&] { return runner.Started() >= 1 && !driver.InFlight(); }));
    driver.Stop(StopBy::Signal);
    EXPECT_EQ(front.status, 0);
    EXPECT_FALSE(front.abandoned);
}

TEST_F(DriverTest, AStopSignalLeavesAHangingCycleBehindAfterTheGrace) {
    runner.Script({Act::Hang});
    Driver driver(runner, front, service, Rules());
    driver.Start();
    ASSERT_TRUE(front.RunUntil(driver, [&] { return runner.Started() == 1; }));
    const Clock::time_point asked = Clock::now();
    driver.Stop(StopBy::Signal);
    ASSERT_TRUE(front.RunUntil(driver, [&] { return front.abandoned; }));
    EXPECT_GE(Clock::now() - asked, kStopGrace);
    EXPECT_EQ(*front.status, 0);
    runner.Release();  // before the driver joins its worker
}

// The watchdog hears beats while cycles end and while the running one gets on; a cycle that
// hangs gets none after a beat period without progress, so that the service manager restarts
// the program.
TEST_F(DriverTest, BeatsStopWhileACycleHangs) {
    FakeService watched(5ms);
    runner.Script({Act::Write, Act::Write, Act::Hang});
    Driver driver(runner, front, watched, Rules());
    driver.Start();
    ASSERT_TRUE(front.RunUntil(driver, [&] { return runner.Started() == 3; }));
    const std::size_t beforeHang = watched.beats.size();
    front.RunUntil(
        driver, [] { return false; }, 200ms);
    EXPECT_GE(beforeHang, 2u);  // one after each end at least
    ASSERT_FALSE(watched.beats.empty());
    // The step's progress may earn one beat; nothing after the next period.
    EXPECT_LT(watched.beats.back(), runner.LastStartedAt() + 60ms);
    EXPECT_FALSE(front.status);
    runner.Release();  // before the driver joins its worker
}

// Past the time any call may take without a sign of life, the cycle is stuck: the error is
// shown and the program leaves it behind with status 1.
TEST_F(DriverTest, ACycleStuckPastItsDeadlinesIsLeftBehindWithAnError) {
    runner.Script({Act::Hang});
    Driver driver(runner, front, service, Rules(300ms));
    driver.Start();
    ASSERT_TRUE(front.RunUntil(driver, [&] { return front.abandoned; }));
    EXPECT_GE(front.abandonedAt, runner.LastStartedAt() + 300ms);
    EXPECT_EQ(*front.status, 1);
    ASSERT_FALSE(front.journal.empty());
    EXPECT_EQ(front.journal.back(),
              "error: The running cycle has not got on for 0 s; the program ends so that it can be "
              "started afresh.");
    runner.Release();  // before the driver joins its worker
}

TEST(WorkerTest, RefusesAJobWhileOneRunsAndTakesOneOnceItHasEnded) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    bool ended = false;
    Worker worker;
    ASSERT_TRUE(worker.Run([&]() -> Worker::Done {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return release; });
        return [&] {
            {
                std::lock_guard ended_lock(mutex);
                ended = true;
            }
            changed.notify_all();
        };
    }));
    EXPECT_FALSE(worker.Run([]() -> Worker::Done { return {}; }));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ended; });
    // The end is told with the worker free again.
    EXPECT_TRUE(worker.Run([]() -> Worker::Done { return {}; }));
}

}  // namespace
}  // namespace zv::app
