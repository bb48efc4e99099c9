#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "app/run/record_log.h"
#include "app/run/run.h"
#include "platform/mutex.h"

namespace zv {
class TerminationSignals;
}

namespace zv::app {

// The front end without a window: it sleeps until the driver's next wake, a posted end or a
// stop request, whichever comes first, and writes errors as records to its log.
class HeadlessFrontEnd : public FrontEndLoop {
  public:
    HeadlessFrontEnd(const RecordLog& log, TerminationSignals& stopSignals);

    // Until a stop request (or --cycles) ends it; the exit status.
    int Exec(Driver& driver) override;

    void Post(std::function<void()> f) override;
    void WakeAt(Clock::time_point at) override ZV_REQUIRES(thread_);
    void Show(const SyncState& /*state*/) override {}
    void ShowError(const std::string& text) override { log_.Error(text); }
    void Configured() override {}
    void End(ExitStatus status) override ZV_REQUIRES(thread_);
    [[noreturn]] void Abandon(ExitStatus status) override { LeaveWaitingCycle(log_, status); }

  private:
    std::deque<std::function<void()>> TakePosted();

    const RecordLog& log_;
    TerminationSignals& stopSignals_;
    Mutex mutex_;
    std::deque<std::function<void()>> posted_ ZV_GUARDED_BY(mutex_);  // Post comes from the worker
    ThreadRole thread_;  // the loop's: the driver calls on it
    std::optional<Clock::time_point> wakeAt_ ZV_GUARDED_BY(thread_);
    std::optional<int> status_ ZV_GUARDED_BY(thread_);
};

}  // namespace zv::app
