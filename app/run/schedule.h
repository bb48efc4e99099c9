#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/run/cycle_end.h"
#include "app/run/cycle_listener.h"
#include "app/run/sync_state.h"
#include "sync/cycle.h"

namespace zv::app {

// When cycles run and what the program shows of them: the state, the errors, the listener. It
// runs on the thread that schedules; the cycles themselves run elsewhere, and only what they
// came to reaches it.
//
// The first cycle is due one interval after the start. A cycle that read pending lines, or
// whose next pause differs from the last one, counts the pause from its end; otherwise the
// ticks keep their rhythm, and one that fell due while the cycle ran comes at once, once.
class Schedule {
  public:
    using Clock = std::chrono::steady_clock;
    // Shows an error as the error box does; on a desktop it must not wait for the user.
    using ErrorSink = std::function<void(const std::string& text)>;

    Schedule(int interval, ErrorSink showError);
    // Hears every change from here on, in the order added.
    void Listen(CycleListener& listener) { listeners_.push_back(&listener); }

    Clock::time_point Due() const { return due_; }
    const SyncState& State() const { return state_; }
    int ErrorsShown() const { return errorsShown_; }

    // The configuration step failed: shown like a cycle's error; the cycles go on.
    void ConfigurationFailed(const std::string& message);
    void CycleStarted();
    void StepBegan(CycleStep step);
    void CycleEnded(CycleEnd end);
    // A close or stop request waits for the running cycle.
    void Closing();

  private:
    void ShowError(const std::string& message);
    void Publish();

    std::vector<CycleListener*> listeners_;
    ErrorSink showError_;
    Clock::time_point due_;
    Clock::time_point started_{};
    int lastPause_;
    SyncState state_;
    bool standby_ = false;
    int errorsShown_ = 0;
};

}  // namespace zv::app
