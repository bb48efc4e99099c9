#include "app/run/run_policy.h"

#include <algorithm>

#include "app/setup/error_text.h"

namespace zv::app {

namespace {

using std::chrono::milliseconds;
using Ending = NextStep::Ending;

// One interval after the first failure in a row, then twice the pause before, up to the
// longest pause (never below the interval).
milliseconds BackOff(const RunRules& rules, milliseconds before) {
    const milliseconds longest = std::max(rules.interval, rules.longestPause);
    if (before == milliseconds(0))
        return rules.interval;
    return before > longest / 2 ? longest : before * 2;
}

std::string StuckText(milliseconds after) {
    return "The running cycle has not got on for " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(after).count()) +
           " s; the program ends so that it can be started afresh";
}

void CycleEnded(const RunRules& rules, const CycleOutcome& outcome, RunClock::time_point now,
                RunMemory& m, RunStep& step) {
    ++m.cyclesEnded;
    step.next = Decide(outcome, m.quietRetries);
    const Ending ending = step.next.ending;
    m.quietRetries = ending == Ending::RolledBack ? m.quietRetries + 1 : 0;

    // The next attempt starts afresh: a cycle rebuilds what an earlier one left half done.
    if (ending == Ending::Failed) {
        m.backOff = BackOff(rules, m.backOff);
        step.pause = m.backOff;
        step.error = ErrorBoxText(outcome.failure ? outcome.failure->message : "");
        ++m.errorsShown;
    } else {
        if (ending != Ending::RolledBack)
            m.backOff = milliseconds(0);
        step.pause = rules.interval;
    }
    // A cycle that read lines, or whose pause differs from the last one, counts the pause from
    // its end; otherwise the ticks keep their rhythm, and one that fell due meanwhile comes at
    // once, once.
    if (outcome.report.lines > 0 || step.pause != m.lastPause) {
        m.due = now + step.pause;
    } else {
        m.due = std::max(m.due + step.pause, now);
    }
    m.lastPause = step.pause;

    if (ending == Ending::Written || ending == Ending::Standby) {
        // A cycle that found nothing to write did not ask for the lock: a standby stays one.
        const bool standby = ending == Ending::Standby || (outcome.report.lines <= 0 && m.standby);
        step.standbyBegan = ending == Ending::Standby && !m.standby;
        m.standby = standby;
    }
    if (rules.cycles && m.cyclesEnded >= *rules.cycles) {
        m.ending = true;
        // --cycles ran out: tell a script that an error was shown on the way.
        m.status = m.errorsShown > 0 ? 3 : 0;
    }
}

}  // namespace

RunDecision Next(const RunRules& rules, const RunMemory& memory, const RunEvent& event,
                 RunClock::time_point now) {
    RunDecision decision{memory, {}};
    RunMemory& m = decision.memory;
    RunStep& step = decision.step;
    switch (event.kind) {
        case RunEvent::Kind::Started:
            // The first cycle is due one interval after the start, however long the
            // configuration step takes.
            m = RunMemory{};
            m.due = now + rules.interval;
            m.lastPause = rules.interval;
            break;
        case RunEvent::Kind::Configured:
            if (event.failure) {
                step.error = ErrorBoxText(*event.failure);
                ++m.errorsShown;
            }
            break;
        case RunEvent::Kind::CycleEnded:
            CycleEnded(rules, event.outcome, now, m, step);
            break;
        case RunEvent::Kind::Stuck:
            step.error = ErrorBoxText(StuckText(rules.stuckAfter));
            ++m.errorsShown;
            m.ending = true;
            m.status = 1;
            step.abandonAt = now;
            break;
        case RunEvent::Kind::StopAsked:
            m.ending = true;
            if (event.signalled)
                step.abandonAt = now + kStopGrace;
            break;
    }
    step.end = m.ending;
    if (!m.ending)
        step.due = m.due;
    return decision;
}

}  // namespace zv::app
