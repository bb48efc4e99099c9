/*
 * Keeps the time of the next cycle and the state that listeners are shown. Each happening changes
 * `state_` and then publishes it whole; CycleEnded also moves the due time, settles standby and
 * error, and tells the listeners of the end last. CycleStarted must come before CycleEnded, as a
 * failed cycle's duration is measured from it.
 */
#include "app/run/schedule.h"

#include "app/setup/error_text.h"
#include "sync/production_tables.h"

namespace zv::app {

namespace {

// Carries the distance from now over to the wall clock. The result is fixed once worked out:
// setting the wall clock later does not move it.
WallClock::time_point WallTime(Schedule::Clock::time_point at) {
    return WallClock::now() +
           std::chrono::duration_cast<WallClock::duration>(at - Schedule::Clock::now());
}

}  // namespace

Schedule::Schedule(int interval, ErrorSink showError)
    : showError_(std::move(showError)),
      due_(Clock::now() + std::chrono::milliseconds(interval)),
      lastPause_(interval) {
    state_.next = WallTime(due_);
}

void Schedule::ConfigurationFailed(const std::string& message) {
    ShowError(message);
}

void Schedule::ShowError(const std::string& message) {
    // Counted even when there is no sink to show it.
    ++errorsShown_;
    if (showError_)
        showError_(ErrorBoxText(message));
}

void Schedule::CycleStarted() {
    started_ = Clock::now();
    state_.phase = SyncState::Phase::Running;
    state_.step.clear();
    state_.next.reset();
    Publish();
}

void Schedule::StepBegan(CycleStep step) {
    state_.step = std::string(StepText(step));
    Publish();
}

void Schedule::Closing() {
    state_.closing = true;
    Publish();
}

void Schedule::CycleEnded(CycleEnd end) {
    using Ending = NextStep::Ending;
    const Clock::time_point now = Clock::now();
    const WallClock::time_point wallNow = WallClock::now();
    const CycleReport& report = end.outcome.report;

    // With a pause of 10000 ms and a cycle due at 0 s that ends at 3 s, one that read lines makes
    // the next due at 13 s, an idle one at 10 s. An idle one ending at 14 s is overdue, so the
    // next is due at once.
    if (report.lines > 0 || end.nextIn != lastPause_) {
        due_ = now + std::chrono::milliseconds(end.nextIn);
    } else {
        due_ += std::chrono::milliseconds(end.nextIn);
        if (due_ < now)
            due_ = now;
    }
    // Must be kept before `nextIn` is overwritten below with the time left, or the next comparison
    // would see a changed pause where there was none.
    lastPause_ = end.nextIn;
    end.nextIn =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(due_ - now).count());
    state_.next = WallTime(due_);
    state_.step.clear();

    switch (end.next.ending) {
        case Ending::Failed:
            state_.phase = SyncState::Phase::Retrying;
            state_.error = ErrorBoxText(end.outcome.failure ? end.outcome.failure->message : "");
            state_.errorAt = wallNow;
            state_.history.Add(
                wallNow, std::chrono::duration_cast<std::chrono::milliseconds>(now - started_), 0,
                CycleHistory::Outcome::Failed);
            // Listeners see the retrying state before the error is shown.
            Publish();
            ShowError(end.outcome.failure ? end.outcome.failure->message : "");
            break;
        case Ending::RolledBack:
            // Tried again at the next tick without a word.
            state_.phase = standby_ ? SyncState::Phase::Standby : SyncState::Phase::Waiting;
            Publish();
            break;
        case Ending::Written:
        case Ending::Standby: {
            // A cycle that found nothing to write did not ask for the lock: a standby stays one.
            const bool standby = end.Is(Ending::Standby) || (report.lines <= 0 && standby_);
            // Compared with the old `standby_`, so this is told on entering standby and not again
            // while it lasts.
            if (end.Is(Ending::Standby) && !standby_) {
                for (CycleListener* listener : listeners_)
                    listener->StandbyBegan(end.outcome.lease.who);
            }
            standby_ = standby;
            if (end.Is(Ending::Standby))
                state_.holder = end.outcome.lease.who;
            // A standby cycle leaves the last written one in place.
            if (!standby)
                state_.last = SyncState::LastCycle{wallNow, report};
            state_.history.Add(
                wallNow, report.duration, RowsWrittenInAll(report),
                standby ? CycleHistory::Outcome::Standby : CycleHistory::Outcome::Done);
            state_.phase = standby ? SyncState::Phase::Standby : SyncState::Phase::Waiting;
            state_.error.clear();
            Publish();
            break;
        }
    }
    // After the state was published, and with `nextIn` now holding the time left.
    for (CycleListener* listener : listeners_)
        listener->CycleEnded(end);
}

void Schedule::Publish() {
    for (CycleListener* listener : listeners_)
        listener->StateChanged(state_);
}

}  // namespace zv::app
