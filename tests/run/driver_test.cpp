// The driver with a fake synchroniser, a fake front end and a clock the test moves: every end
// is heard, whatever the job did, a job that moves is never stuck, and the watchdog hears beats
// only while cycles happen. Nothing here sleeps: the test waits only for the worker's posts.
// Runs under ThreadSanitizer.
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

// What a job of the fake does.
enum class Act {
    Write,       // a cycle that wrote a line; a configuration step that opened both links
    Throw,       // throws a standard exception
    ThrowOther,  // throws something else
    Hang,        // waits until released, never moving
    Crawl,       // moves once each time the test says, until released
};

// A synchroniser whose jobs do what the test says, on the worker's thread.
class FakeRunner : public CycleRunner {
  public:
    void Configure() override {
        const Act act = Take(configure_);
        if (act == Act::Throw)
            throw std::runtime_error("The specified file was not found");
        Perform(act);
    }
    CycleOutcome Run(const Cycle::Progress& progress) override {
        const Act act = Take(cycles_);
        if (act != Act::Hang)
            progress.step(CycleStep::ReadingLines);
        Perform(act);
        CycleOutcome outcome;
        outcome.report.lines = 1;
        return outcome;
    }
    void FailOver() override {}

    void Script(Act configure, std::initializer_list<Act> cycles) {
        std::lock_guard lock(mutex_);
        configure_.assign({configure});
        cycles_.assign(cycles);
    }
    int Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    // Makes a crawling job move once, and returns once it has.
    void Move() {
        std::unique_lock lock(mutex_);
        ++moves_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return moves_ == 0; });
    }
    // Lets a hanging or crawling job end.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

  private:
    Act Take(std::deque<Act>& acts) {
        std::lock_guard lock(mutex_);
        const Act act = acts.empty() ? Act::Write : acts.front();
        if (!acts.empty())
            acts.pop_front();
        ++started_;
        return act;
    }
    void Perform(Act act) {
        switch (act) {
            case Act::Throw:
                throw std::runtime_error("lost in the middle");
            case Act::ThrowOther:
                throw 42;
            case Act::Hang:
            case Act::Crawl: {
                std::unique_lock lock(mutex_);
                for (;;) {
                    changed_.wait(lock, [this] { return released_ || moves_ > 0; });
                    if (moves_ == 0)
                        break;
                    if (act == Act::Crawl)
                        Progress().Moved();
                    moves_ = 0;
                    changed_.notify_all();
                }
                released_ = false;
                break;
            }
            case Act::Write:
                break;
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Act> configure_;  // guarded by mutex_
    std::deque<Act> cycles_;     // guarded by mutex_
    bool released_ = false;      // guarded by mutex_
    int moves_ = 0;              // guarded by mutex_
    int started_ = 0;            // guarded by mutex_
};

// A clock that moves only when the test moves it; read on the test's thread only.
class FakeTime : public TimeSource {
  public:
    Clock::time_point Now() const override { return now_; }
    WallClock::time_point WallNow() const override {
        return WallClock::time_point() + (now_ - Clock::time_point());
    }
    void Set(Clock::time_point at) { now_ = std::max(now_, at); }

  private:
    Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
};

// A front end whose loop the test runs: the worker's posts, and the wakes it asked for, on the
// fake clock.
class FakeFront : public FrontEnd {
  public:
    explicit FakeFront(FakeTime& time) : time_(time) {}

    void Post(std::function<void()> f) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(f));
        }
        arrived_.notify_all();
    }
    void WakeAt(Clock::time_point at) override { wakeAt = at; }
    void Show(const SyncState& state) override {
        if (state.phase == SyncState::Phase::Running && !running)
            cycleStarts.push_back(time_.Now());
        running = state.phase == SyncState::Phase::Running;
    }
    void ShowError(const std::string& text) override { journal.push_back("error: " + text); }
    void Configured() override { journal.push_back("configured"); }
    void End(ExitStatus s) override { status = Code(s); }
    void Abandon(ExitStatus s) override {
        abandoned = true;
        status = Code(s);
    }

    // Runs the loop until `done` holds: the posted calls, waiting for them while a job runs
    // that will post (`jobsEnd`); otherwise the clock jumps to the wake asked for.
    void RunUntil(Driver& driver, const std::function<bool()>& done, bool jobsEnd = true) {
        while (!done() && !status) {
            std::deque<std::function<void()>> ready;
            {
                std::unique_lock lock(mutex_);
                if (jobsEnd && driver.InFlight())
                    arrived_.wait(lock, [this] { return !posted_.empty(); });
                ready.swap(posted_);
            }
            for (const auto& f : ready)
                f();
            if (ready.empty() && !status) {
                ASSERT_TRUE(wakeAt) << "nothing to wait for";
                time_.Set(*std::exchange(wakeAt, std::nullopt));
                driver.Wake();
            }
        }
    }

    // The loop's thread only.
    std::optional<Clock::time_point> wakeAt;
    std::vector<std::string> journal;
    std::vector<Clock::time_point> cycleStarts;
    bool running = false;
    std::optional<int> status;
    bool abandoned = false;

  private:
    FakeTime& time_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;  // guarded by mutex_
};

class FakeService : public ServiceStatus {
  public:
    FakeService(FakeTime& time, std::chrono::microseconds watchdog)
        : time_(time), watchdog_(watchdog) {}
    std::chrono::microseconds WatchdogPeriod() const override { return watchdog_; }
    void Ready() override { readyAt = time_.Now(); }
    void Status(const std::string& line) override { lines.push_back(line); }
    void Stopping() override { ++stopping; }
    void Beat() override { beats.push_back(time_.Now()); }

    std::optional<Clock::time_point> readyAt;
    std::vector<std::string> lines;
    int stopping = 0;
    std::vector<Clock::time_point> beats;

  private:
    FakeTime& time_;
    std::chrono::microseconds watchdog_;
};

struct Ends : CycleListener {
    std::vector<CycleEnd> ends;
    void CycleEnded(const CycleEnd& end) override { ends.push_back(end); }
};

// Deadlines of a second: a job is stuck after 3 s without moving.
RunRules Rules(bool deadlines = false) {
    RunRules rules;
    rules.interval = 10s;
    if (deadlines)
        rules.mysqlConnect = rules.mysqlWait = rules.erpLogin = rules.erpWait = 1s;
    return rules;
}

class DriverTest : public ::testing::Test {
  protected:
    FakeTime time;
    FakeRunner runner;
    FakeFront front{time};
    FakeService service{time, 0us};
    Ends ends;
    const Clock::time_point t0 = time.Now();
};

TEST_F(DriverTest, AConfigurationErrorIsShownBeforeTheWindowAndCyclesGoOnAfterIt) {
    runner.Script(Act::Throw, {});
    Driver driver(runner, front, service, Rules(), &time);
    driver.Listen(ends);
    driver.Start();
    front.RunUntil(driver, [&] { return ends.ends.size() >= 2; });
    EXPECT_EQ(front.journal,
              (std::vector<std::string>{"error: The specified file was not found.", "configured"}));
    EXPECT_EQ(service.readyAt, t0);
    // One interval after the start, then one after the end of the cycle before (it read lines).
    EXPECT_EQ(front.cycleStarts, (std::vector<Clock::time_point>{t0 + 10s, t0 + 20s}));
    driver.Stop(StopBy::Close);
    EXPECT_EQ(front.status, 0);
    EXPECT_EQ(service.stopping, 1);
}

// Whatever escapes a cycle, of whatever type, is a failed cycle with its message; the next one
// starts all the same, after the back-off.
TEST_F(DriverTest, AnEscapingExceptionOfAnyTypeIsAFailedCycleAndTheNextOneStarts) {
    runner.Script(Act::Write, {Act::Throw, Act::ThrowOther, Act::Write});
    Driver driver(runner, front, service, Rules(), &time);
    driver.Listen(ends);
    driver.Start();
    front.RunUntil(driver, [&] { return ends.ends.size() >= 3; });
    ASSERT_TRUE(ends.ends[0].outcome.failure);
    EXPECT_EQ(ends.ends[0].outcome.failure->message, "lost in the middle");
    ASSERT_TRUE(ends.ends[1].outcome.failure);
    EXPECT_EQ(ends.ends[1].outcome.failure->message, "Unknown exception");
    EXPECT_FALSE(ends.ends[2].outcome.failure);
    EXPECT_EQ(ends.ends[1].ending, CycleEnding::Failed);
    EXPECT_EQ(ends.ends[1].nextIn, 20s);
    EXPECT_EQ(front.cycleStarts, (std::vector<Clock::time_point>{t0 + 10s, t0 + 20s, t0 + 40s}));
    EXPECT_EQ(front.journal, (std::vector<std::string>{"configured", "error: lost in the middle.",
                                                       "error: Unknown exception."}));
    driver.Stop(StopBy::Close);
    EXPECT_EQ(front.status, 0);
}

// How a stop ends a running cycle: a close waits however long it takes, a stop signal waits the
// grace; a cycle that does not move is stuck past its deadlines, one that moves never is, the
// configuration step alike.
TEST_F(DriverTest, WhenARunningJobIsLeftBehind) {
    struct Case {
        const char* what;
        Act configure;
        Act cycle;
        bool deadlines;
        std::optional<StopBy> stop;  // asked for 1 s after the job started
        int moves;                   // the job moves every 2 s this often
        bool abandoned;
        int status;
        std::chrono::milliseconds after;  // from the job's start until the program ended
    };
    const Case cases[] = {
        {"a close waits for a cycle without deadlines", Act::Write, Act::Hang, false, StopBy::Close,
         0, false, 0, 0ms},
        {"a stop signal waits the grace", Act::Write, Act::Hang, true, StopBy::Signal, 0, true, 0,
         1s + kStopGrace},
        {"a cycle stuck past its deadlines", Act::Write, Act::Hang, true, {}, 0, true, 1, 3s},
        {"a configuration step stuck", Act::Hang, Act::Write, true, {}, 0, true, 1, 3s},
        {"a cycle that moves", Act::Write, Act::Crawl, true, {}, 5, false, 0, 0ms},
        {"a configuration step that moves", Act::Crawl, Act::Write, true, {}, 5, false, 0, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTime clock;
        FakeRunner fake;
        FakeFront loop(clock);
        FakeService manager(clock, 0us);
        fake.Script(c.configure, {c.cycle});
        Driver driver(fake, loop, manager, Rules(c.deadlines), &clock);
        driver.Start();
        const bool configuring = c.configure != Act::Write;
        if (!configuring) {
            loop.RunUntil(driver, [&] { return loop.running; });
        }
        const Clock::time_point started = clock.Now();
        if (c.stop) {
            clock.Set(started + 1s);
            driver.Stop(*c.stop);
        }
        for (int i = 0; i < c.moves; ++i) {
            fake.Move();
            clock.Set(clock.Now() + 2s);
            driver.Wake();
            ASSERT_FALSE(loop.status) << "stuck while moving";
        }
        if (c.abandoned) {
            loop.RunUntil(
                driver, [] { return false; }, false);
            EXPECT_TRUE(loop.abandoned);
            EXPECT_EQ(clock.Now() - started, c.after);
        } else {
            if (!c.deadlines) {
                // However long it takes.
                clock.Set(clock.Now() + 1h);
                driver.Wake();
                EXPECT_FALSE(loop.status);
            }
            fake.Release();
            if (!c.stop)
                driver.Stop(StopBy::Close);
            loop.RunUntil(driver, [] { return false; });
            EXPECT_FALSE(loop.abandoned);
            EXPECT_EQ(fake.Started(), configuring ? 1 : 2) << "no cycle after the close";
        }
        EXPECT_EQ(loop.status, c.status);
        if (c.status == 1) {
            EXPECT_EQ(loop.journal.back(),
                      "error: The running cycle has not got on for 3 s; the program ends so that "
                      "it can be started afresh.");
        }
        fake.Release();  // before the driver joins its worker
    }
}

// The watchdog hears beats once the configuration step has ended: a beat a second (a quarter of
// its period) while waiting, one at each cycle's end; the status line from then on too.
TEST_F(DriverTest, BeatsAndStatusLinesBeginOnceTheConfigurationStepHasEnded) {
    FakeService watched(time, 4s);
    runner.Script(Act::Hang, {});
    Driver driver(runner, front, watched, Rules(), &time);
    driver.Listen(ends);
    driver.Start();
    // The configuration step waits 3 s: the driver wakes for beats but gives none.
    for (int i = 0; i <= 3; ++i) {
        ASSERT_TRUE(front.wakeAt);
        time.Set(*front.wakeAt);
        driver.Wake();
    }
    EXPECT_TRUE(watched.beats.empty());
    EXPECT_TRUE(watched.lines.empty());
    runner.Release();
    front.RunUntil(driver, [&] { return ends.ends.size() == 1; });
    EXPECT_EQ(watched.readyAt, t0 + 3s);
    // From the end of the step: t0 + 3 s ... t0 + 9 s, a beat at the cycle's start (10 s), one at
    // its end (the same instant on this clock).
    std::vector<Clock::time_point> expected;
    for (int s = 4; s <= 10; ++s)
        expected.push_back(t0 + std::chrono::seconds(s));
    expected.push_back(t0 + 10s);
    EXPECT_EQ(watched.beats, expected);
    ASSERT_FALSE(watched.lines.empty());
    EXPECT_EQ(watched.lines.front().rfind("running a cycle", 0), 0u) << watched.lines.front();
    driver.Stop(StopBy::Close);
}

TEST(WorkerTest, TellsAJobsEndWithTheWorkerFreeForTheNext) {
    std::mutex mutex;
    std::condition_variable changed;
    int ended = 0;
    Worker worker;
    const auto job = [&]() -> Worker::Done {
        return [&] {
            {
                std::lock_guard lock(mutex);
                ++ended;
            }
            changed.notify_all();
        };
    };
    worker.Run([&]() -> Worker::Done {
        return [&] {
            // The end is told with the worker free: the next job starts from here.
            worker.Run(job);
        };
    });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ended == 1; });
}

}  // namespace
}  // namespace zv::app
