#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/run/sync_state.h"
#include "app/setup/exit_status.h"

namespace zv::app {

// What a front end (a window, or the loop without one) does for the driver: it shows and it
// wakes, and decides nothing. Every call comes on the front end's own thread, except Post.
class FrontEnd {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~FrontEnd() = default;
    // Runs `f` on the front end's thread, in the order posted. Called from the worker.
    virtual void Post(std::function<void()> f) = 0;
    // Calls Driver::Wake at `at`, or soon after; replaces the time asked for before.
    virtual void WakeAt(Clock::time_point at) = 0;
    // What the synchroniser does now.
    virtual void Show(const SyncState& state) = 0;
    // An error as the error box shows it, its text already formed. A window shows it without
    // holding up the driver, and shows no second box while one is open.
    virtual void ShowError(const std::string& text) = 0;
    // The configuration step ended, however it ended: a window shows itself now, after the
    // box of an error that came before.
    virtual void Configured() = 0;
    // Nothing runs any more: leave the loop, the program ending with `status`.
    virtual void End(ExitStatus status) = 0;
    // A cycle still waits on a server and cannot be waited for any longer: end the process
    // with `status` now, leaving it behind.
    virtual void Abandon(ExitStatus status) = 0;
};

}  // namespace zv::app
