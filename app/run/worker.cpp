#include "app/run/worker.h"

namespace zv::app {

Worker::Worker() : thread_([this] { Loop(); }) {}

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool Worker::Run(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (busy_ || quit_)
            return false;
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
    return true;
}

bool Worker::Busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

bool Worker::WaitIdle(Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [this] { return !busy_; });
}

void Worker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || job_; });
        if (!job_)
            return;
        const Job job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        // A job reports its own failures; nothing may escape into the thread.
        Done done;
        try {
            done = job();
        } catch (...) {
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
        if (done) {
            lock.unlock();
            done();
            lock.lock();
        }
    }
}

}  // namespace zv::app
