#pragma once

#include <chrono>
#include <functional>

namespace zv {
class ServiceNotifier;
}

namespace zv::app {

class Schedule;
class Synchroniser;
class Worker;

// Runs the synchroniser's work on the worker and brings what came of it back to the scheduling
// thread, where the schedule hears it. `post` runs a function on the scheduling thread.
class SyncDriver {
  public:
    using Post = std::function<void(std::function<void()>)>;

    SyncDriver(Synchroniser& synchroniser, Schedule& schedule, Worker& worker, Post post);

    // The configuration step; `done` runs on the scheduling thread once it ended, however.
    void Configure(std::function<void()> done);
    // Starts a cycle unless one runs.
    void StartCycle();
    // From the start of a job until the scheduling thread has heard how it ended: the worker
    // may be free a moment earlier, and a cycle started then would overtake that end.
    bool Busy() const { return running_; }

  private:
    Synchroniser& synchroniser_;
    Schedule& schedule_;
    Worker& worker_;
    Post post_;
    bool running_ = false;  // touched on the scheduling thread only
};

// Tells a service manager's watchdog that the program is alive: while the worker is idle, and
// while a running cycle gets on. A cycle stuck longer than the watchdog allows is not hidden.
class Heartbeat {
  public:
    Heartbeat(ServiceNotifier& notifier, const Worker& worker);
    // How often to beat; zero when nobody listens.
    std::chrono::milliseconds Period() const;
    void Beat();

  private:
    ServiceNotifier& notifier_;
    const Worker& worker_;
    unsigned long lastProgress_ = 0;
};

}  // namespace zv::app
