#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace zv::app {

// Functions posted from any thread, run on the one thread that waits here, in the order posted.
class Mailbox {
  public:
    using Clock = std::chrono::steady_clock;

    void Post(std::function<void()> f) {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(f));
        }
        arrived_.notify_one();
    }

    // Waits until something was posted or `until` passed, then runs all that was posted.
    void RunUntil(Clock::time_point until) {
        std::deque<std::function<void()>> ready;
        {
            std::unique_lock lock(mutex_);
            arrived_.wait_until(lock, until, [this] { return !posted_.empty(); });
            ready.swap(posted_);
        }
        for (const auto& f : ready)
            f();
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace zv::app
