#include "app/run/headless.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/run/cycle_reporter.h"
#include "app/run/driver.h"
#include "app/run/front_end.h"
#include "app/run/notifier_status.h"
#include "app/run/synchroniser.h"
#include "app/setup/error_text.h"
#include "app/setup/options.h"
#include "app/setup/site_config.h"
#include "platform/process_end.h"
#include "platform/termination.h"

namespace zv::app {

namespace {

// The loop without a window: it sleeps until the driver's next wake, a posted end or a stop
// request, whichever comes first, and shows errors as records on standard error.
class HeadlessLoop : public FrontEnd {
  public:
    HeadlessLoop(std::string title, TerminationSignals& stopSignals)
        : title_(std::move(title)), stopSignals_(stopSignals) {}

    void Post(std::function<void()> f) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(f));
        }
        stopSignals_.EndWait();
    }
    void WakeAt(Clock::time_point at) override { wakeAt_ = at; }
    void Show(const SyncState& /*state*/) override {}
    void ShowError(const std::string& text) override { WriteErrorRecord(title_, text); }
    void Configured() override {}
    void End(int status) override { status_ = status; }
    void Abandon(int status) override { LeaveWaitingCycle(title_, status); }

    // Until the driver ends it; the exit status.
    int Run(Driver& driver) {
        while (!status_) {
            const auto left = wakeAt_ ? *wakeAt_ - Clock::now() : std::chrono::hours(8760);
            stopSignals_.Wait(std::chrono::ceil<std::chrono::milliseconds>(left));
            if (stopSignals_.Drain())
                driver.Stop(StopBy::Signal);
            for (const auto& f : TakePosted()) {
                f();
            }
            if (!status_ && wakeAt_ && Clock::now() >= *wakeAt_) {
                wakeAt_.reset();
                driver.Wake();
            }
        }
        return *status_;
    }

  private:
    std::deque<std::function<void()>> TakePosted() {
        std::lock_guard lock(mutex_);
        return std::exchange(posted_, {});
    }

    std::string title_;
    TerminationSignals& stopSignals_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;  // guarded by mutex_
    // The loop's thread only.
    std::optional<Clock::time_point> wakeAt_;
    std::optional<int> status_;
};

}  // namespace

int RunHeadless(const Options& options, const CodePage& ansi, const std::string& title,
                TerminationSignals& stopSignals) {
    const auto warn = [&title](const std::string& text) { WriteWarning(title, text); };
    CycleReporter control(title, options.verbose);
    if (!options.metricsFile.empty()) {
        control.WriteMetrics(
            std::make_unique<MetricsFile>(options.metricsFile, ConfigPath(options.settings), warn));
    }
    NotifierStatus service;
    HeadlessLoop loop(title, stopSignals);
    Synchroniser synchroniser(options.settings, ansi, warn);
    Driver driver(synchroniser, loop, service, RulesFor(options.settings, options.cycles));
    driver.Listen(control);
    driver.Start();
    return loop.Run(driver);
}

void LeaveWaitingCycle(const std::string& title, int status) {
    WriteWarning(title,
                 "stopped while a server had not yet answered; what the running cycle wrote is "
                 "rolled back");
    std::fflush(nullptr);
    // The worker waits in a call that no thread can cut short; its connections close with the
    // process, and the server rolls their transaction back.
    EndProcessNow(status);
}

}  // namespace zv::app
