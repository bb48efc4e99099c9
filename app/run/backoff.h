#pragma once

namespace zv::app {

// The pause before the next cycle: the normal interval, and after failed cycles one interval,
// then twice as long after each further failure, up to kLongest (never below the interval).
class Backoff {
  public:
    static constexpr int kLongest = 5 * 60 * 1000;  // ms

    explicit Backoff(int interval) : interval_(interval), delay_(interval) {}

    // A cycle failed: the pause before the next attempt.
    int Failed();
    // A cycle ended without an error: back to the normal interval.
    int Succeeded();

    int Delay() const { return delay_; }
    int Failures() const { return failures_; }

  private:
    int interval_;
    int delay_;
    int failures_ = 0;
};

}  // namespace zv::app
