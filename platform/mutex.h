#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/thread_safety.h"

namespace zv {

// A mutex that clang's thread-safety analysis knows as a capability: members it guards are
// declared ZV_GUARDED_BY it, and touching them without it held fails the build.
class ZV_CAPABILITY("mutex") Mutex {
  public:
    void Lock() ZV_ACQUIRE() { mutex_.lock(); }
    void Unlock() ZV_RELEASE() { mutex_.unlock(); }

    // Waits on `changed` with this mutex held (the caller holds it through a MutexLock) until
    // `done` holds; `done` runs with the mutex held.
    template <typename Done>
    void Await(std::condition_variable& changed, Done done) ZV_REQUIRES(this) {
        std::unique_lock lock(mutex_, std::adopt_lock);
        changed.wait(lock, done);
        lock.release();
    }
    // As Await, giving up at `until`; returns whether `done` holds.
    template <typename TimePoint, typename Done>
    bool AwaitUntil(std::condition_variable& changed, TimePoint until, Done done)
        ZV_REQUIRES(this) {
        std::unique_lock lock(mutex_, std::adopt_lock);
        const bool result = changed.wait_until(lock, until, done);
        lock.release();
        return result;
    }

  private:
    std::mutex mutex_;
};

// Holds a Mutex for its scope.
class ZV_SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ZV_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() ZV_RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

  private:
    Mutex& mutex_;
};

// A thread as a capability: state that only one thread touches is declared ZV_GUARDED_BY its
// role, and the functions that run there ZV_REQUIRES it. Entering such a function from that
// thread's own loop is said once with Assume.
class ZV_CAPABILITY("thread") ThreadRole {
  public:
    void Assume() const ZV_ASSERT_CAPABILITY(this) {}
};

}  // namespace zv
