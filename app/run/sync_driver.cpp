/*
 * Moves each job to the worker thread and its result back in two hops: the job returns a closure
 * that the worker calls once it is free, and the closure posts the end to the scheduling thread.
 * `running_` is set before the job starts and cleared in that posted function.
 */
#include "app/run/sync_driver.h"

#include <exception>
#include <string>

#include "app/run/schedule.h"
#include "app/run/synchroniser.h"
#include "app/run/worker.h"
#include "platform/service_notifier.h"

namespace zv::app {

SyncDriver::SyncDriver(Synchroniser& synchroniser, Schedule& schedule, Worker& worker, Post post)
    : synchroniser_(synchroniser), schedule_(schedule), worker_(worker), post_(std::move(post)) {}

// Call it only while no job runs: unlike StartCycle it doesn't test `running_`, and Worker::Run
// ends the program on a second job.
void SyncDriver::Configure(std::function<void()> done) {
    running_ = true;
    worker_.Run([this, done = std::move(done)]() -> Worker::Done {
        std::string failure;
        try {
            synchroniser_.Configure();
        } catch (const std::exception& e) {
            failure = e.what();
            // An empty `failure` means success below, so an exception without text needs a text of
            // its own.
            if (failure.empty())
                failure = "Unknown exception";
        } catch (...) {
            failure = "Unknown exception";
        }
        return [this, failure, done] {
            post_([this, failure, done] {
                running_ = false;
                if (!failure.empty())
                    schedule_.ConfigurationFailed(failure);
                done();
            });
        };
    });
}

void SyncDriver::StartCycle() {
    if (running_)
        return;
    running_ = true;
    schedule_.CycleStarted();
    worker_.Run([this]() -> Worker::Done {
        const Cycle::Pace pace{
            [this](CycleStep step) {
                worker_.Progressed();
                post_([this, step] { schedule_.StepBegan(step); });
            },
            [this] { worker_.Progressed(); },
        };
        CycleEnd end = synchroniser_.RunCycle(pace);
        return [this, end = std::move(end)] {
            post_([this, end] {
                // Cleared before the schedule hears the end, so Busy() is already false for
                // whoever that call reaches.
                running_ = false;
                schedule_.CycleEnded(end);
            });
        };
    });
}

Heartbeat::Heartbeat(ServiceNotifier& notifier, const Worker& worker)
    : notifier_(notifier), worker_(worker) {}

std::chrono::milliseconds Heartbeat::Period() const {
    const auto period =
        std::chrono::duration_cast<std::chrono::milliseconds>(notifier_.WatchdogPeriod());
    // A quarter of the manager's period: 20 s gives a beat every 5 s. A period of 3 ms would
    // divide to 0, which means nobody listens, hence the floor of 1 ms.
    return period.count() > 0 ? std::max(period / 4, std::chrono::milliseconds(1)) : period;
}

void Heartbeat::Beat() {
    const unsigned long progress = worker_.Progress();
    if (!worker_.Busy() || progress != lastProgress_)
        notifier_.Watchdog();
    lastProgress_ = progress;
}

}  // namespace zv::app
