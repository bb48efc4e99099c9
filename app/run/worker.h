#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zv::app {

// The thread beside the one that schedules: it runs the database work, one job at a time, so
// that a window stays responsive and a stop request is heard while a server takes its time.
// A job returns what is to be done once it counts as ended (typically: hand its result to the
// scheduling thread), so that whoever hears of the end finds the worker free.
class Worker {
  public:
    using Clock = std::chrono::steady_clock;

    Worker();
    // Waits for the running job, unless the worker was abandoned.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    using Done = std::function<void()>;
    using Job = std::function<Done()>;

    // Starts `job`; refused (false) while another runs.
    bool Run(Job job);
    bool Busy() const;
    // Until the running job ends or `until` passes; true when none runs.
    bool WaitIdle(Clock::time_point until);

    // Called by the job as it gets on (a row read, a step begun); read by the heartbeat.
    void Progressed() { progress_.fetch_add(1, std::memory_order_relaxed); }
    unsigned long Progress() const { return progress_.load(std::memory_order_relaxed); }

  private:
    void Loop();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Job job_;
    bool busy_ = false;
    bool quit_ = false;
    std::atomic<unsigned long> progress_{0};
    std::thread thread_;
};

}  // namespace zv::app
