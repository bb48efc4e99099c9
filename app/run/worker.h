#pragma once

#include <condition_variable>
#include <functional>
#include <thread>

#include "platform/mutex.h"

namespace zv::app {

// The thread beside the front end's: it runs the database work, one job at a time, so that a
// window stays responsive and a stop request is heard while a server takes its time. A job
// catches all it may throw, and returns what is to be done once it counts as ended (hand its
// result to the front end's thread), so that whoever hears of the end finds the worker free.
class Worker {
  public:
    Worker();
    // Waits for the running job.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    using Done = std::function<void()>;
    using Job = std::function<Done()>;

    // Starts `job`. Only once the last job's Done has begun: a second job while one runs is a
    // fault of the program, and ends it.
    void Run(Job job) ZV_EXCLUDES(mutex_);

  private:
    void Loop() ZV_EXCLUDES(mutex_);

    Mutex mutex_;
    std::condition_variable changed_;
    Job job_ ZV_GUARDED_BY(mutex_);
    bool busy_ ZV_GUARDED_BY(mutex_) = false;  // from Run until the job has returned
    bool quit_ ZV_GUARDED_BY(mutex_) = false;
    std::thread thread_;
};

}  // namespace zv::app
