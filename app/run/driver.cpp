#include "app/run/driver.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/run/cycle_runner.h"
#include "app/run/front_end.h"
#include "app/run/service_status.h"

namespace zv::app {

namespace {

using Clock = FrontEnd::Clock;

// What escaped a job, as the error box shows it.
std::string Escaped(std::exception_ptr escaped) {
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

constexpr const char* kRefused = "The worker refused the job: another one is still running";

WallClock::time_point WallTime(Clock::time_point at) {
    return WallClock::now() + std::chrono::duration_cast<WallClock::duration>(at - Clock::now());
}

}  // namespace

Driver::Driver(CycleRunner& runner, FrontEnd& front, ServiceStatus& service, RunRules rules)
    : runner_(runner), front_(front), service_(service), rules_(rules) {}

void Driver::Start() {
    const Clock::time_point now = Clock::now();
    memory_ = Next(rules_, memory_, {RunEvent::Kind::Started}, now).memory;
    state_.next = WallTime(memory_.due);
    nextBeat_ = now;
    inFlight_ = Job::Configuring;
    progressAt_ = now;
    Publish();
    const bool started = worker_.Run([this]() noexcept -> Worker::Done {
        std::optional<std::string> failure;
        try {
            runner_.Configure();
        } catch (...) {
            failure = Escaped(std::current_exception());
        }
        return [this, failure] { front_.Post([this, failure] { ConfigurationEnded(failure); }); };
    });
    if (!started)
        front_.Post([this] { ConfigurationEnded(kRefused); });
    Arrange();
}

void Driver::StartCycle(Clock::time_point now) {
    inFlight_ = Job::Cycle;
    startedAt_ = now;
    progressAt_ = now;
    state_.phase = SyncState::Phase::Running;
    state_.step.clear();
    state_.next.reset();
    Publish();
    const bool failOver = std::exchange(failOver_, false);
    const bool started = worker_.Run([this, failOver]() noexcept -> Worker::Done {
        const Cycle::Progress progress{
            [this](CycleStep step) {
                progress_.fetch_add(1, std::memory_order_relaxed);
                front_.Post([this, step] { StepBegan(step); });
            },
            [this] { progress_.fetch_add(1, std::memory_order_relaxed); },
        };
        CycleOutcome outcome;
        try {
            if (failOver)
                runner_.FailOver();
            outcome = runner_.Run(progress);
        } catch (...) {
            outcome = Failed(Escaped(std::current_exception()));
        }
        return [this, outcome = std::move(outcome)] {
            front_.Post([this, outcome] { CycleEnded(outcome); });
        };
    });
    if (!started)
        front_.Post([this] { CycleEnded(Failed(kRefused)); });
}

void Driver::Wake() {
    if (ended_)
        return;
    const Clock::time_point now = Clock::now();
    const unsigned long progress = progress_.load(std::memory_order_relaxed);
    if (progress != progressSeen_) {
        progressSeen_ = progress;
        progressAt_ = now;
    }
    if (InFlight() && rules_.stuckAfter.count() > 0 && now - progressAt_ >= rules_.stuckAfter) {
        Heard({RunEvent::Kind::Stuck});
        if (ended_)
            return;
    }
    if (InFlight() && graceEnds_ && now >= *graceEnds_) {
        ended_ = true;
        front_.Abandon(memory_.status);
        return;
    }
    const auto period = service_.BeatPeriod();
    if (period.count() > 0 && now >= nextBeat_) {
        if (Healthy(now))
            service_.Beat();
        beatProgress_ = progress;
        nextBeat_ = now + period;
    }
    if (!InFlight() && configured_ && !memory_.ending && now >= memory_.due)
        StartCycle(now);
    Arrange();
}

// A beat says that cycles happen: none runs and the next one is scheduled, or the running one
// got on lately (within the deadlines of its calls, when all have one).
bool Driver::Healthy(Clock::time_point now) const {
    if (!InFlight())
        return true;
    if (rules_.stuckAfter.count() > 0)
        return now - progressAt_ < rules_.stuckAfter;
    return progress_.load(std::memory_order_relaxed) != beatProgress_;
}

void Driver::Stop(StopBy by) {
    if (ended_)
        return;
    if (!memory_.ending)
        service_.Stopping();
    RunEvent event{RunEvent::Kind::StopAsked};
    event.signalled = by == StopBy::Signal;
    Heard(event);
    Arrange();
}

void Driver::ConfigurationEnded(std::optional<std::string> failure) {
    inFlight_ = Job::None;
    configured_ = true;
    RunEvent event{RunEvent::Kind::Configured};
    event.failure = std::move(failure);
    Heard(event);
    if (ended_)
        return;
    front_.Configured();
    // The service manager hears from the first cycle on, after this.
    service_.Ready();
    Arrange();
}

void Driver::StepBegan(CycleStep step) {
    if (inFlight_ != Job::Cycle)
        return;
    state_.step = std::string(StepText(step));
    Publish();
}

void Driver::CycleEnded(CycleOutcome outcome) {
    const Clock::time_point now = Clock::now();
    inFlight_ = Job::None;
    RunEvent event{RunEvent::Kind::CycleEnded};
    event.outcome = std::move(outcome);
    const RunDecision decision = Next(rules_, memory_, event, now);
    memory_ = decision.memory;
    const RunStep& step = decision.step;
    failOver_ = step.next.failOver;

    const CycleEnd end{event.outcome, step.next,
                       std::chrono::duration_cast<std::chrono::milliseconds>(memory_.due - now)};
    Record(state_, end, memory_.standby, WallClock::now(),
           std::chrono::duration_cast<std::chrono::milliseconds>(now - startedAt_));
    state_.next = memory_.ending ? std::nullopt : std::optional(WallTime(memory_.due));
    Publish();
    if (step.error)
        front_.ShowError(*step.error);
    if (step.standbyBegan) {
        for (CycleListener* listener : listeners_)
            listener->StandbyBegan(event.outcome.lease.who);
    }
    for (CycleListener* listener : listeners_)
        listener->CycleEnded(end);
    // A cycle ended: the program is alive.
    if (service_.BeatPeriod().count() > 0)
        service_.Beat();
    Act(step);
    Arrange();
}

// Acts on a decision that did not come from a cycle's end.
void Driver::Heard(const RunEvent& event) {
    const RunDecision decision = Next(rules_, memory_, event, Clock::now());
    memory_ = decision.memory;
    if (decision.step.error)
        front_.ShowError(*decision.step.error);
    if (memory_.ending && InFlight() && !state_.closing) {
        state_.closing = true;
        Publish();
    }
    Act(decision.step);
}

void Driver::Act(const RunStep& step) {
    if (step.abandonAt) {
        graceEnds_ = graceEnds_ ? std::min(*graceEnds_, *step.abandonAt) : *step.abandonAt;
    }
    if (!step.end)
        return;
    if (!InFlight()) {
        ended_ = true;
        front_.End(memory_.status);
    } else if (graceEnds_ && Clock::now() >= *graceEnds_) {
        ended_ = true;
        front_.Abandon(memory_.status);
    }
}

void Driver::Publish() {
    front_.Show(state_);
    for (CycleListener* listener : listeners_)
        listener->StateChanged(state_);
    // Steps of a running cycle change the window, not the line a service manager shows.
    std::string status = StatusLine(state_);
    if (status != status_) {
        status_ = std::move(status);
        service_.Status(status_);
    }
}

// Asks the front end to wake when something is next due: a cycle, a beat, the end of a stop's
// grace, or the moment a running cycle counts as stuck.
void Driver::Arrange() {
    if (ended_)
        return;
    std::optional<Clock::time_point> at;
    const auto earliest = [&at](Clock::time_point t) { at = at ? std::min(*at, t) : t; };
    if (!InFlight() && configured_ && !memory_.ending)
        earliest(memory_.due);
    if (service_.BeatPeriod().count() > 0)
        earliest(nextBeat_);
    if (InFlight() && rules_.stuckAfter.count() > 0)
        earliest(progressAt_ + rules_.stuckAfter);
    if (InFlight() && graceEnds_)
        earliest(*graceEnds_);
    if (at)
        front_.WakeAt(*at);
}

}  // namespace zv::app
