/*
 * Runs the cycles as a state machine: a start, a tick, a stop request or a job's end becomes a
 * RunEvent, Tell asks Decide what follows from it, and Apply carries the answer out. Jobs run on
 * the worker and touch no guarded member; their steps and ends come back as functions posted to
 * the front end's thread. An end goes through Tell again, which may start the next job, while a
 * step changes only what is shown.
 */
#include "app/run/driver.h"

#include <exception>
#include <utility>

#include "app/run/cycle_runner.h"
#include "app/run/front_end.h"
#include "app/run/service_status.h"

namespace zv::app {

namespace {

using Job = RunMemory::Job;

// What escaped a job, as the error box shows it.
std::string Escaped(std::exception_ptr escaped) {
    // Rethrowing is the way to get at the exception's type. An empty what() and a type outside
    // std::exception give the same fixed text, so the result is never empty.
    try {
        std::rethrow_exception(escaped);
    } catch (const std::exception& e) {
        return e.what()[0] != '\0' ? e.what() : "Unknown exception";
    } catch (...) {
        return "Unknown exception";
    }
}

CycleOutcome Failed(std::string message) {
    CycleOutcome outcome;
    outcome.failure = CycleOutcome::Failure{std::move(message), Error::Kind::Failed};
    return outcome;
}

}  // namespace

Driver::Driver(CycleRunner& runner, FrontEnd& front, ServiceStatus& service, RunRules rules,
               const TimeSource* time)
    : runner_(runner),
      front_(front),
      service_(service),
      rules_(rules),
      time_(time != nullptr ? *time : systemTime_) {
    rules_.watchdog = service_.WatchdogPeriod();
}

void Driver::Listen(CycleListener& listener) {
    frontThread_.Assume();
    // Only the pointer is kept and nothing takes it out again, so the listener has to live as long
    // as the driver makes calls.
    listeners_.push_back(&listener);
}

void Driver::Start() {
    frontThread_.Assume();
    Tell(RunEvent::Kind::Started);
}

void Driver::Wake() {
    frontThread_.Assume();
    Tell(RunEvent::Kind::Tick);
}

void Driver::Stop(StopBy by) {
    frontThread_.Assume();
    RunEvent event{RunEvent::Kind::StopAsked};
    event.signalled = by == StopBy::Signal;
    Tell(std::move(event));
}

bool Driver::InFlight() const {
    frontThread_.Assume();
    return memory_.running != Job::None;
}

void Driver::Tell(RunEvent event) {
    const RunClock::time_point now = time_.Now();
    event.progress = runner_.Progress().Count();
    RunDecision decision = Decide(rules_, memory_, event, now);
    // Stored before Apply, which reads the new memory for the running job, the due time and the
    // exit status.
    memory_ = std::move(decision.memory);
    Apply(decision.action, now);
}

void Driver::Apply(const RunAction& action, RunClock::time_point now) {
    bool changed = false;
    // Comes before startedAt_ is set below: if one action both ends a cycle and starts another,
    // the reverse order would record a duration of zero.
    if (action.ended) {
        Record(state_, *action.ended, memory_.standby, time_.WallNow(),
               std::chrono::duration_cast<std::chrono::milliseconds>(now - startedAt_));
        changed = true;
    }
    if (action.start == RunAction::Start::Cycle) {
        startedAt_ = now;
        state_.phase = SyncState::Phase::Running;
        state_.step.clear();
        changed = true;
    }
    if (action.closing != state_.closing) {
        state_.closing = action.closing;
        changed = true;
    }
    const bool waiting = memory_.running != Job::Cycle && !memory_.ending;
    const auto due = waiting ? std::optional(memory_.due) : std::nullopt;
    // Compared on the steady clock, because WallTime reads two clocks anew and could give a
    // slightly different time for the same due moment, which would then be published as a change.
    if (due != shownDue_) {
        shownDue_ = due;
        state_.next = due ? std::optional(WallTime(*due)) : std::nullopt;
        changed = true;
    }
    if (changed)
        Publish();
    for (const std::string& text : action.shown)
        front_.ShowError(text);
    if (action.ended) {
        if (action.standbyBegan) {
            for (CycleListener* listener : listeners_)
                listener->StandbyBegan(action.ended->outcome.lease.who);
        }
        for (CycleListener* listener : listeners_)
            listener->CycleEnded(*action.ended);
    }
    if (action.configured) {
        front_.Configured();
        // The service manager hears from the first cycle on, after this.
        service_.Ready();
    }
    if (action.beat)
        service_.Beat();
    if (action.stopping)
        service_.Stopping();
    // Returning here keeps a program that is leaving from starting another job or asking for
    // another wake.
    switch (action.leave) {
        case RunAction::Leave::End:
            front_.End(memory_.status);
            return;
        case RunAction::Leave::Abandon:
            front_.Abandon(memory_.status);
            return;
        case RunAction::Leave::No:
            break;
    }
    if (action.start == RunAction::Start::Configuration)
        StartConfiguration();
    else if (action.start == RunAction::Start::Cycle)
        StartCycle(action.failOver);
    if (action.wakeAt)
        front_.WakeAt(*action.wakeAt);
}

void Driver::StartConfiguration() {
    // The job is noexcept, so an exception that got past the catch would end the process. It
    // travels as text in the event instead, and a `failure` without a value means success.
    worker_.Run([this]() noexcept -> Worker::Done {
        std::optional<std::string> failure;
        try {
            runner_.Configure();
        } catch (...) {
            failure = Escaped(std::current_exception());
        }
        RunEvent event{RunEvent::Kind::Configured};
        event.failure = std::move(failure);
        return PostEvent(std::move(event));
    });
}

void Driver::StartCycle(bool failOver) {
    worker_.Run([this, failOver]() noexcept -> Worker::Done {
        const Cycle::Progress progress{
            [this](CycleStep step) {
                runner_.Progress().Moved();
                front_.Post([this, step] {
                    frontThread_.Assume();
                    StepBegan(step);
                });
            },
            [this] { runner_.Progress().Moved(); },
        };
        CycleOutcome outcome;
        try {
            // Inside the try, so that a throw while changing hosts counts as a failed cycle too.
            if (failOver)
                runner_.FailOver();
            outcome = runner_.Run(progress);
        } catch (...) {
            outcome = Failed(Escaped(std::current_exception()));
        }
        RunEvent event{RunEvent::Kind::CycleEnded};
        event.outcome = std::move(outcome);
        return PostEvent(std::move(event));
    });
}

Worker::Done Driver::PostEvent(RunEvent event) {
    return [this, event = std::move(event)] {
        front_.Post([this, event] {
            frontThread_.Assume();
            Tell(event);
        });
    };
}

void Driver::StepBegan(CycleStep step) {
    // A step handled while no cycle is in flight is dropped, so it leaves the shown state alone.
    if (memory_.running != Job::Cycle)
        return;
    state_.step = std::string(StepText(step));
    Publish();
}

void Driver::Publish() {
    front_.Show(state_);
    for (CycleListener* listener : listeners_)
        listener->StateChanged(state_);
    // Steps of a running cycle change the window, not the line a service manager shows, which
    // hears from the configuration step's end on.
    std::string status = StatusLine(state_);
    if (memory_.configured && status != status_) {
        status_ = std::move(status);
        service_.Status(status_);
    }
}

WallClock::time_point Driver::WallTime(RunClock::time_point at) const {
    // The two clocks share no epoch, so only the distance from now carries over: due in 20 s at
    // 12:00:00 gives 12:00:20.
    return time_.WallNow() + std::chrono::duration_cast<WallClock::duration>(at - time_.Now());
}

}  // namespace zv::app
