#pragma once

#include <atomic>

namespace zv {

// Counts the calls that came back from a server: every connect, every host tried, every
// statement and every fetch. Whoever runs the calls hands it down to the connections; another
// thread reads the count to tell a run that moves from one that waits. Cheap enough for a row.
class ProgressSink {
  public:
    void Moved() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    unsigned long Count() const noexcept { return count_.load(std::memory_order_relaxed); }

  private:
    std::atomic<unsigned long> count_{0};
};

// Counts on `sink` when there is one.
inline void Moved(ProgressSink* sink) noexcept {
    if (sink != nullptr)
        sink->Moved();
}

}  // namespace zv
