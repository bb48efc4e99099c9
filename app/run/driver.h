#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/run/cycle_listener.h"
#include "app/run/front_end.h"
#include "app/run/run_policy.h"
#include "app/run/sync_state.h"
#include "app/run/time_source.h"
#include "app/run/worker.h"
#include "platform/mutex.h"
#include "sync/cycle_step.h"

namespace zv::app {

class CycleRunner;
class ServiceStatus;

// How a stop was asked for.
enum class StopBy {
    Close,   // the window's close: after the running cycle, however long it takes
    Signal,  // a stop signal or a service's stop: after the running cycle, or after kStopGrace
};

// The one owner of the job in flight: it starts the configuration step and each cycle on the
// worker and hears their ends, however they ended. It tells the policy what happened and what
// time it is, and does what the policy says, all through one path. The front end wakes it and
// shows what it says. Everything here runs on the front end's thread, except the worker's jobs,
// which touch only the runner, the front end's Post and the progress count.
class Driver {
  public:
    // `time`: the clocks it reads; the system's when none.
    Driver(CycleRunner& runner, FrontEnd& front, ServiceStatus& service, RunRules rules,
           const TimeSource* time = nullptr);
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The calls below come on the front end's thread.

    // Hears every cycle's end and every change of state from here on.
    void Listen(CycleListener& listener);
    // The interval counts from here; the configuration step runs on the worker.
    void Start();
    // The time the front end was asked to wake at has come (an early call does no harm).
    void Wake();
    // Ask to stop; the front end hears End (or Abandon) once nothing runs.
    void Stop(StopBy by);

    // Whether the configuration step or a cycle runs on the worker.
    bool InFlight() const;

  private:
    // Tells the policy and does what it says: the one path every happening takes.
    void Tell(RunEvent event) ZV_REQUIRES(frontThread_);
    void Apply(const RunAction& action, RunClock::time_point now) ZV_REQUIRES(frontThread_);
    void StartConfiguration() ZV_REQUIRES(frontThread_);
    void StartCycle(bool failOver) ZV_REQUIRES(frontThread_);
    // A job's end, told on the front end's thread once the worker is free.
    Worker::Done PostEvent(RunEvent event);
    void StepBegan(CycleStep step) ZV_REQUIRES(frontThread_);
    void Publish() ZV_REQUIRES(frontThread_);
    WallClock::time_point WallTime(RunClock::time_point at) const;

    // The front end's thread: its loop calls in, and the worker's ends are posted to it.
    ThreadRole frontThread_;
    CycleRunner& runner_;
    FrontEnd& front_;
    ServiceStatus& service_;
    RunRules rules_;
    SystemTime systemTime_;
    const TimeSource& time_;

    std::vector<CycleListener*> listeners_ ZV_GUARDED_BY(frontThread_);
    RunMemory memory_ ZV_GUARDED_BY(frontThread_);
    SyncState state_ ZV_GUARDED_BY(frontThread_);
    std::string status_ ZV_GUARDED_BY(frontThread_);  // the service manager's last status line
    RunClock::time_point startedAt_ ZV_GUARDED_BY(frontThread_) = {};  // of the running cycle
    // The due time that SyncState::next shows; none while a cycle runs or the program ends.
    std::optional<RunClock::time_point> shownDue_ ZV_GUARDED_BY(frontThread_);

    // Last: joined before anything its jobs use goes.
    Worker worker_;
};

}  // namespace zv::app
