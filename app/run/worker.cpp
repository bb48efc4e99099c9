#include "app/run/worker.h"

#include <exception>
#include <utility>

namespace zv::app {

Worker::Worker() : thread_([this] { Loop(); }) {}

Worker::~Worker() {
    {
        MutexLock lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Worker::Run(Job job) {
    {
        MutexLock lock(mutex_);
        if (busy_ || quit_)
            std::terminate();
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void Worker::Loop() {
    for (;;) {
        Job job;
        {
            MutexLock lock(mutex_);
            mutex_.Await(changed_, [this]() ZV_REQUIRES(mutex_) { return quit_ || job_; });
            if (!job_)
                return;
            job = std::exchange(job_, nullptr);
        }
        // Nothing may escape a job: what would is a fault of the program, and ends it here
        // rather than leaving an end unheard.
        const Done done = job();
        {
            MutexLock lock(mutex_);
            busy_ = false;
        }
        if (done)
            done();
    }
}

}  // namespace zv::app
