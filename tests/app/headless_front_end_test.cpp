// The run assembled around the front end without a window, with a fake synchroniser: it runs
// the cycles --cycles asks for and ends with their status, and a stop request ends it with 0
// once the running cycle has returned.
#include "app/run/headless_front_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/run/cycle_runner.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "platform/termination.h"

namespace zv::app {
namespace {

// Cycles that write, or fail; with `holdFirst`, the first cycle waits until released.
class FakeRunner : public CycleRunner {
  public:
    void Configure() override {}
    CycleOutcome Run(const Cycle::Progress& /*progress*/) override {
        {
            std::unique_lock lock(mutex_);
            ++ran_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holdFirst || released_; });
        }
        if (fail)
            throw std::runtime_error("no connection");
        return {};
    }
    void FailOver() override {}

    void AwaitRunning() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ran_ > 0; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int Ran() {
        std::lock_guard lock(mutex_);
        return ran_;
    }

    bool fail = false;
    bool holdFirst = false;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int ran_ = 0;
    bool released_ = false;
};

Options Quick(std::optional<int> cycles) {
    Options options;
    options.settings.interval = std::chrono::milliseconds(5);
    options.cycles = cycles;
    return options;
}

TEST(HeadlessFrontEnd, RunsTheCyclesAskedForAndEndsWithTheirStatus) {
    const struct {
        bool fail;
        ExitStatus status;
    } cases[] = {{false, ExitStatus::Done}, {true, ExitStatus::ErrorReported}};
    for (const auto& c : cases) {
        FakeRunner runner;
        runner.fail = c.fail;
        TerminationSignals stopSignals;
        const RecordLog log("zovu");
        HeadlessFrontEnd front(log, stopSignals);
        EXPECT_EQ(RunSynchroniser(Quick(3), log, runner, front), Code(c.status)) << c.fail;
        EXPECT_EQ(runner.Ran(), 3) << c.fail;
    }
}

TEST(HeadlessFrontEnd, AStopRequestEndsItOnceTheRunningCycleReturned) {
    FakeRunner runner;
    runner.holdFirst = true;
    TerminationSignals stopSignals;
    const RecordLog log("zovu");
    HeadlessFrontEnd front(log, stopSignals);
    std::thread asker([&] {
        runner.AwaitRunning();
        stopSignals.Request();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        runner.Release();
    });
    EXPECT_EQ(RunSynchroniser(Quick(std::nullopt), log, runner, front), Code(ExitStatus::Done));
    asker.join();
    EXPECT_EQ(runner.Ran(), 1);
}

}  // namespace
}  // namespace zv::app
