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

void Worker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || job_; });
        if (!job_)
            return;
        const Job job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        // Nothing may escape a job: what would is a fault of the program, and ends it here
        // rather than leaving an end unheard.
        const Done done = job();
        lock.lock();
        busy_ = false;
        if (done) {
            lock.unlock();
            done();
            lock.lock();
        }
    }
}

}  // namespace zv::app
