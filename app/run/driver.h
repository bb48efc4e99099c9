#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/run/cycle_listener.h"
#include "app/run/front_end.h"
#include "app/run/run_policy.h"
#include "app/run/sync_state.h"
#include "app/run/worker.h"
#include "sync/cycle_step.h"

namespace zv::app {

class CycleRunner;
class ServiceStatus;

// How a stop was asked for.
enum class StopBy {
    Close,   // the window's close: after the running cycle, however long it takes
    Signal,  // a stop signal or a service's stop: after the running cycle, or after kStopGrace
};

// The one owner of the cycle in flight. It alone records it, starts it on the worker and hears
// its end, however it ended; the policy decides from each end what follows. The front end wakes
// it and shows what it says. Everything here runs on the front end's thread, except the
// worker's jobs, which touch only the runner and `progress_`.
class Driver {
  public:
    Driver(CycleRunner& runner, FrontEnd& front, ServiceStatus& service, RunRules rules);
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Hears every cycle's end and every change of state from here on.
    void Listen(CycleListener& listener) { listeners_.push_back(&listener); }

    // The interval counts from here; the configuration step runs on the worker.
    void Start();
    // The time the front end was asked to wake at has come (an early call does no harm).
    void Wake();
    // Ask to stop; the front end hears End (or Abandon) once nothing runs.
    void Stop(StopBy by);

    const SyncState& State() const { return state_; }
    bool InFlight() const { return inFlight_ != Job::None; }

  private:
    enum class Job { None, Configuring, Cycle };

    void StartCycle(FrontEnd::Clock::time_point now);
    void Heard(const RunEvent& event);
    void Act(const RunStep& step);
    void ConfigurationEnded(std::optional<std::string> failure);
    void CycleEnded(CycleOutcome outcome);
    void StepBegan(CycleStep step);
    void Publish();
    void Arrange();
    bool Healthy(FrontEnd::Clock::time_point now) const;

    CycleRunner& runner_;
    FrontEnd& front_;
    ServiceStatus& service_;
    const RunRules rules_;
    std::vector<CycleListener*> listeners_;

    // The front end's thread only.
    RunMemory memory_;
    SyncState state_;
    std::string status_;  // the service manager's last status line
    Job inFlight_ = Job::None;
    bool configured_ = false;  // the configuration step ended, however
    bool failOver_ = false;    // the next cycle starts on the next host
    bool ended_ = false;       // End or Abandon was called
    FrontEnd::Clock::time_point startedAt_{};
    std::optional<FrontEnd::Clock::time_point> graceEnds_;  // a running job is left behind then
    FrontEnd::Clock::time_point nextBeat_{};
    FrontEnd::Clock::time_point progressAt_{};  // when `progress_` was last seen to move
    unsigned long progressSeen_ = 0;
    unsigned long beatProgress_ = 0;  // `progress_` at the last beat

    // Written by the worker's job, read on the front end's thread.
    std::atomic<unsigned long> progress_{0};

    // Last: joined before anything its jobs use goes.
    Worker worker_;
};

}  // namespace zv::app
