/*
 * Joins two threads in one loop: Post queues a function under the mutex and ends the wait, and
 * Exec then passes on a stop request, runs the queue and wakes the driver if its time has come,
 * until End sets the status.
 */
#include "app/run/headless_front_end.h"

#include <utility>

#include "app/run/driver.h"
#include "platform/termination.h"

namespace zv::app {

HeadlessFrontEnd::HeadlessFrontEnd(const RecordLog& log, TerminationSignals& stopSignals)
    : log_(log), stopSignals_(stopSignals) {}

void HeadlessFrontEnd::Post(std::function<void()> f) {
    {
        MutexLock lock(mutex_);
        posted_.push_back(std::move(f));
    }
    stopSignals_.EndWait();
}

std::deque<std::function<void()>> HeadlessFrontEnd::TakePosted() {
    MutexLock lock(mutex_);
    return std::exchange(posted_, {});
}

void HeadlessFrontEnd::WakeAt(Clock::time_point at) {
    wakeAt_ = at;
}

void HeadlessFrontEnd::End(ExitStatus status) {
    status_ = Code(status);
}

int HeadlessFrontEnd::Exec(Driver& driver) {
    thread_.Assume();
    while (!status_) {
        const auto left = wakeAt_ ? *wakeAt_ - Clock::now() : std::chrono::hours(8760);
        // Rounded up, since rounding down would end the wait just before the due time and spin
        // through the last millisecond.
        stopSignals_.Wait(std::chrono::ceil<std::chrono::milliseconds>(left));
        if (stopSignals_.Drain())
            driver.Stop(StopBy::Signal);
        for (const auto& f : TakePosted())
            f();
        if (!status_ && wakeAt_ && Clock::now() >= *wakeAt_) {
            // Cleared before Wake, because the driver may ask for its next time during that call
            // and clearing afterwards would lose it.
            wakeAt_.reset();
            driver.Wake();
        }
    }
    return *status_;
}

}  // namespace zv::app
