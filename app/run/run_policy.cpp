#include "app/run/run_policy.h"

#include <algorithm>
#include <utility>

#include "app/setup/error_text.h"
#include "app/setup/settings.h"
#include "sync/held_back.h"

namespace zv::app {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Job = RunMemory::Job;

// Failed cycles in a row double the pause up to this (never below the interval).
constexpr milliseconds kLongestPause = std::chrono::minutes(5);

// The longest one call may wait before it comes back, or zero when one may wait without limit:
// a production connect waits for the greeting, then for the login's answer; a statement may
// wait to be sent and then for its answer; FreeTDS waits the command time-out, asks the server
// to cancel and waits as long again.
milliseconds LongestCall(const RunRules& r) {
    const seconds none{0};
    if (r.mysqlConnect == none || r.mysqlWait == none || r.erpLogin == none || r.erpWait == none)
        return milliseconds(0);
    return std::max({r.mysqlConnect + r.mysqlWait, 2 * r.mysqlWait, r.erpLogin, 2 * r.erpWait});
}

// One interval after the first failure in a row, then twice the pause before, up to the
// longest pause (never below the interval).
milliseconds BackOff(const RunRules& rules, milliseconds before) {
    const milliseconds longest = std::max(rules.interval, kLongestPause);
    if (before == milliseconds(0))
        return rules.interval;
    return before > longest / 2 ? longest : before * 2;
}

std::string StuckText(milliseconds after) {
    return "The running cycle has not got on for " +
           std::to_string(std::chrono::duration_cast<seconds>(after).count()) +
           " s; the program ends so that it can be started afresh";
}

// How a cycle's outcome reads, given how many cycles in a row before it were rolled back
// quietly. A link that is gone or a node that cannot take statements sends the next cycle to
// the next host; a first conflict is tried again at the next tick without a word, a second one
// in a row is a failure like any other; a cycle rolled back on a cluster whose lease another
// synchroniser now holds lost the race for it and stands by.
CycleEnd Read(const CycleOutcome& outcome, int quietRetriesInARow) {
    using Ending = CycleEnding;
    CycleEnd end{outcome};
    const bool otherHolds = outcome.lease.holder == LeaseState::Holder::Other;
    const bool firstInARow = quietRetriesInARow == 0;
    if (!outcome.failure) {
        end.ending = otherHolds ? Ending::Standby : Ending::Written;
        return end;
    }
    end.ending = Ending::Failed;
    switch (outcome.failure->kind) {
        case Error::Kind::LinkLost:
            end.failOver = true;
            break;
        case Error::Kind::Unavailable:
            end.failOver = true;
            end.ending = firstInARow ? Ending::RolledBack : Ending::Failed;
            break;
        case Error::Kind::Conflict:
            // Only a cluster's lease can have gone to another synchroniser meanwhile.
            if (outcome.cluster && otherHolds)
                end.ending = Ending::Standby;
            else if (firstInARow)
                end.ending = Ending::RolledBack;
            break;
        case Error::Kind::Failed:
        case Error::Kind::Refused:
        case Error::Kind::BadData:
            break;
    }
    return end;
}

void Show(RunMemory& m, RunAction& action, const std::string& message) {
    action.shown.push_back(ErrorBoxText(message));
    ++m.errorsShown;
}

void CycleEnded(const RunRules& rules, const CycleOutcome& outcome, RunClock::time_point now,
                RunMemory& m, RunAction& action) {
    ++m.cyclesEnded;
    CycleEnd end = Read(outcome, m.quietRetries);
    m.quietRetries = end.Is(CycleEnding::RolledBack) ? m.quietRetries + 1 : 0;
    m.failOver = end.failOver;

    // The next attempt starts afresh: a cycle rebuilds what an earlier one left half done.
    milliseconds pause = rules.interval;
    if (end.Is(CycleEnding::Failed)) {
        m.backOff = BackOff(rules, m.backOff);
        pause = m.backOff;
        Show(m, action, outcome.failure ? outcome.failure->message : "");
    } else if (!end.Is(CycleEnding::RolledBack)) {
        m.backOff = milliseconds(0);
    }
    // Held-back rows are told once, as an error is, yet they are no failure.
    if (const auto notice = HeldBackNotice(outcome.heldBack))
        action.shown.push_back(ErrorBoxText(*notice));
    // A cycle that read lines, or whose pause differs from the last one, counts the pause from
    // its end; otherwise the ticks keep their rhythm, and one that fell due meanwhile comes at
    // once, once.
    if (outcome.report.lines > 0 || pause != m.lastPause) {
        m.due = now + pause;
    } else {
        m.due = std::max(m.due + pause, now);
    }
    m.lastPause = pause;
    end.nextIn = std::chrono::duration_cast<milliseconds>(m.due - now);

    if (end.Is(CycleEnding::Written) || end.Is(CycleEnding::Standby)) {
        // A cycle that found nothing to write did not ask for the lock: a standby stays one.
        const bool standby =
            end.Is(CycleEnding::Standby) || (outcome.report.lines <= 0 && m.standby);
        action.standbyBegan = end.Is(CycleEnding::Standby) && !m.standby;
        m.standby = standby;
    }
    if (rules.cycles && m.cyclesEnded >= *rules.cycles) {
        m.ending = true;
        // --cycles ran out: tell a script that an error was shown on the way.
        m.status = m.errorsShown > 0 ? ExitStatus::ErrorReported : ExitStatus::Done;
    }
    action.ended = std::move(end);
}

// Whether a beat may say that cycles happen: none runs and the next one is scheduled, or the
// running one got on lately: within the stuck limit, or since the last beat when a call may
// wait without limit.
bool Healthy(const RunRules& rules, const RunMemory& m, RunClock::time_point now) {
    if (!m.configured)
        return false;
    if (m.running == Job::None)
        return true;
    const milliseconds stuck = StuckAfter(rules);
    if (stuck.count() > 0)
        return now - m.movedAt < stuck;
    return m.progress != m.beatProgress;
}

// What every happening ends with: the end of the program when it is due, and the time of the
// next wake.
void Conclude(const RunRules& rules, RunMemory& m, RunAction& action, RunClock::time_point now) {
    if (m.ending && !m.stopping) {
        m.stopping = true;
        action.stopping = true;
    }
    action.closing = m.ending && m.running != Job::None;
    if (m.ending) {
        if (m.running == Job::None) {
            action.leave = RunAction::Leave::End;
        } else if (m.abandonAt && now >= *m.abandonAt) {
            action.leave = RunAction::Leave::Abandon;
        }
    }
    if (action.leave != RunAction::Leave::No) {
        m.left = true;
        action.configured = false;
        return;
    }
    const auto earliest = [&action](RunClock::time_point t) {
        action.wakeAt = action.wakeAt ? std::min(*action.wakeAt, t) : t;
    };
    if (m.running == Job::None && m.configured && !m.ending)
        earliest(m.due);
    if (BeatPeriod(rules).count() > 0)
        earliest(m.nextBeat);
    const milliseconds stuck = StuckAfter(rules);
    if (m.running != Job::None && stuck.count() > 0)
        earliest(m.movedAt + stuck);
    if (m.running != Job::None && m.abandonAt)
        earliest(*m.abandonAt);
}

void Start(Job job, RunMemory& m, RunAction& action, unsigned long progress,
           RunClock::time_point now) {
    m.running = job;
    m.progress = progress;
    m.movedAt = now;
    action.start = job == Job::Cycle ? RunAction::Start::Cycle : RunAction::Start::Configuration;
    if (job == Job::Cycle)
        action.failOver = std::exchange(m.failOver, false);
}

void Tick(const RunRules& rules, RunMemory& m, RunAction& action, unsigned long progress,
          RunClock::time_point now) {
    if (m.running != Job::None && progress != m.progress) {
        m.progress = progress;
        m.movedAt = now;
    }
    const milliseconds stuck = StuckAfter(rules);
    if (m.running != Job::None && !m.ending && stuck.count() > 0 && now - m.movedAt >= stuck) {
        Show(m, action, StuckText(stuck));
        m.ending = true;
        m.status = ExitStatus::NotStarted;
        m.abandonAt = now;
    }
    const milliseconds period = BeatPeriod(rules);
    if (period.count() > 0 && now >= m.nextBeat) {
        action.beat = Healthy(rules, m, now);
        m.beatProgress = m.progress;
        m.nextBeat = now + period;
    }
    if (m.running == Job::None && m.configured && !m.ending && now >= m.due)
        Start(Job::Cycle, m, action, progress, now);
}

}  // namespace

RunRules RulesFor(const Settings& settings, std::optional<int> cycles) {
    RunRules rules;
    rules.interval = settings.interval;
    rules.mysqlConnect = settings.mysqlConnectTimeout;
    rules.mysqlWait = settings.mysqlTimeout;
    rules.erpLogin = settings.erpLoginTimeout;
    rules.erpWait = settings.erpTimeout;
    rules.cycles = cycles;
    return rules;
}

// Every call made reports when it comes back, so between two signs of life lies one call at
// most, and the work between two calls: half as long again as the longest call.
milliseconds StuckAfter(const RunRules& rules) {
    const milliseconds call = LongestCall(rules);
    return call + call / 2;
}

// The holder writes the lease in every cycle that writes; the next one comes an interval after
// it and may wait for a call as long as its deadline allows. Three intervals besides, so that a
// cycle or two that fail do not hand the database over; a second at the least.
seconds LeaseTerm(const RunRules& rules) {
    return std::max(seconds(1),
                    std::chrono::ceil<seconds>(3 * rules.interval + LongestCall(rules)));
}

// Four beats a watchdog period, so that a late beat or two is no restart.
milliseconds BeatPeriod(const RunRules& rules) {
    if (rules.watchdog.count() <= 0)
        return milliseconds(0);
    return std::max(std::chrono::duration_cast<milliseconds>(rules.watchdog / 4), milliseconds(1));
}

RunDecision Decide(const RunRules& rules, const RunMemory& memory, const RunEvent& event,
                   RunClock::time_point now) {
    RunDecision decision{memory, {}};
    RunMemory& m = decision.memory;
    RunAction& action = decision.action;
    if (m.left)
        return decision;
    switch (event.kind) {
        case RunEvent::Kind::Started:
            // The first cycle is due one interval after the start, however long the
            // configuration step takes.
            m = RunMemory{};
            m.due = now + rules.interval;
            m.lastPause = rules.interval;
            m.nextBeat = now;
            Start(Job::Configuring, m, action, event.progress, now);
            break;
        case RunEvent::Kind::Configured:
            m.running = Job::None;
            m.configured = true;
            action.configured = true;
            if (event.failure)
                Show(m, action, *event.failure);
            break;
        case RunEvent::Kind::CycleEnded:
            m.running = Job::None;
            CycleEnded(rules, event.outcome, now, m, action);
            // A cycle ended: the program is alive.
            action.beat = BeatPeriod(rules).count() > 0;
            break;
        case RunEvent::Kind::Tick:
            Tick(rules, m, action, event.progress, now);
            break;
        case RunEvent::Kind::StopAsked:
            m.ending = true;
            if (event.signalled && m.running != Job::None) {
                const RunClock::time_point grace = now + kStopGrace;
                m.abandonAt = m.abandonAt ? std::min(*m.abandonAt, grace) : grace;
            }
            break;
    }
    if (m.running == Job::None)
        m.abandonAt.reset();
    Conclude(rules, m, action, now);
    return decision;
}

}  // namespace zv::app
