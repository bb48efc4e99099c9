// What follows each happening, decided from memory and time alone: a table of cases.
#include "app/run/run_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Ending = NextStep::Ending;
using Kind = Error::Kind;

const RunClock::time_point t0 = RunClock::time_point() + std::chrono::hours(1);

RunEvent Ended(int lines, std::optional<Kind> failure = {}, std::string message = "SQL Error: x",
               LeaseState::Holder holder = LeaseState::Holder::Us) {
    RunEvent event{RunEvent::Kind::CycleEnded};
    event.outcome.report.lines = lines;
    if (failure)
        event.outcome.failure = CycleOutcome::Failure{message, *failure};
    event.outcome.lease = {holder, holder == LeaseState::Holder::Other ? "connection 7" : ""};
    return event;
}

// Runs events one after another, each `after` the one before, from a start at t0.
class Runs {
  public:
    explicit Runs(RunRules rules) : rules_(rules) {
        memory_ = Next(rules_, {}, {RunEvent::Kind::Started}, t0).memory;
    }
    RunStep Then(const RunEvent& event, milliseconds after = milliseconds(0)) {
        now_ += after;
        RunDecision d = Next(rules_, memory_, event, now_);
        memory_ = d.memory;
        return d.step;
    }
    // The next cycle is due this long after now.
    milliseconds DueIn(const RunStep& step) const {
        return std::chrono::duration_cast<milliseconds>(*step.due - now_);
    }
    const RunMemory& Memory() const { return memory_; }
    RunClock::time_point Now() const { return now_; }

  private:
    RunRules rules_;
    RunMemory memory_;
    RunClock::time_point now_ = t0;
};

RunRules Rules(milliseconds interval = seconds(10)) {
    RunRules rules;
    rules.interval = interval;
    return rules;
}

TEST(RunPolicyTest, TheFirstCycleIsDueOneIntervalAfterTheStartWhateverTheConfigurationDoes) {
    Runs run(Rules());
    RunEvent failed{RunEvent::Kind::Configured};
    failed.failure = "The specified file was not found";
    const RunStep step = run.Then(failed, seconds(3));
    EXPECT_EQ(run.DueIn(step), seconds(7));
    EXPECT_EQ(step.error, "The specified file was not found.");
    EXPECT_FALSE(step.end);
    EXPECT_EQ(run.Then({RunEvent::Kind::Configured}, seconds(9)).error, std::nullopt);
}

// The pause after each ending, in order, each cycle taking a second.
TEST(RunPolicyTest, PausesFollowTheEndingsAndFailuresBackOffUpToTheLongestPause) {
    struct Case {
        const char* what;
        RunEvent event;
        milliseconds dueIn;
        Ending ending;
        bool error;
        bool failOver;
    };
    const Case cases[] = {
        {"lines written", Ended(3), seconds(10), Ending::Written, false, false},
        // No lines read: in the rhythm of the ticks, 10 s after the last one.
        {"a failure: one interval", Ended(0, Kind::Failed), seconds(19), Ending::Failed, true,
         false},
        {"a second: twice that", Ended(0, Kind::Refused), seconds(20), Ending::Failed, true, false},
        {"a lost link: twice again, on the next host", Ended(0, Kind::LinkLost), seconds(40),
         Ending::Failed, true, true},
        {"a conflict, first in a row: quiet, at the interval", Ended(3, Kind::Conflict),
         seconds(10), Ending::RolledBack, false, false},
        {"a second conflict: a failure, backing off from where it was", Ended(3, Kind::Conflict),
         seconds(80), Ending::Failed, true, false},
        {"success starts over", Ended(3), seconds(10), Ending::Written, false, false},
        {"a node that cannot take statements: quietly to the next host",
         Ended(0, Kind::Unavailable), seconds(19), Ending::RolledBack, false, true},
        {"another synchroniser holds the lease", Ended(3, {}, "", LeaseState::Holder::Other),
         seconds(10), Ending::Standby, false, false},
    };
    Runs run(Rules());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunStep step = run.Then(c.event, seconds(1));
        EXPECT_EQ(run.DueIn(step), c.dueIn);
        EXPECT_EQ(step.next.ending, c.ending);
        EXPECT_EQ(step.error.has_value(), c.error);
        EXPECT_EQ(step.next.failOver, c.failOver);
        EXPECT_FALSE(step.end);
    }
    EXPECT_EQ(run.Memory().errorsShown, 4);
}

TEST(RunPolicyTest, TheBackOffDoublesToFiveMinutesAndNeverShortensALongInterval) {
    struct Case {
        milliseconds interval;
        std::vector<long long> pauses;  // ms, after the 1st, 2nd, ... failure in a row
    };
    const Case cases[] = {
        {seconds(10), {10000, 20000, 40000, 80000, 160000, 300000, 300000}},
        {milliseconds(100), {100, 200, 400, 800}},
        {seconds(200), {200000, 300000, 300000}},
        {seconds(600), {600000, 600000}},
        {milliseconds(2147483647), {2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        Runs run(Rules(c.interval));
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < c.pauses.size(); ++i) {
                const RunStep step = run.Then(Ended(0, Kind::Failed));
                EXPECT_EQ(step.pause.count(), c.pauses[i]) << c.interval.count() << " #" << i;
            }
            EXPECT_EQ(run.Then(Ended(1)).pause, c.interval);
        }
    }
}

TEST(RunPolicyTest, ACycleWithoutLinesKeepsTheRhythmAndOneThatFellDueComesAtOnce) {
    Runs run(Rules());
    // Ends 2 s after its tick at 10 s: the next tick stays at 20 s.
    RunStep step = run.Then(Ended(0), seconds(12));
    EXPECT_EQ(*step.due, t0 + seconds(20));
    // One that ran past its next tick: due at once, not twice.
    step = run.Then(Ended(0), seconds(25));
    EXPECT_EQ(*step.due, run.Now());
    // Lines read: the pause counts from the end.
    step = run.Then(Ended(2), seconds(1));
    EXPECT_EQ(run.DueIn(step), seconds(10));
}

TEST(RunPolicyTest, AStandbyIsToldOnceAndLastsThroughCyclesWithoutLines) {
    Runs run(Rules());
    const auto other = LeaseState::Holder::Other;
    EXPECT_TRUE(run.Then(Ended(3, {}, "", other)).standbyBegan);
    EXPECT_FALSE(run.Then(Ended(3, {}, "", other)).standbyBegan);
    run.Then(Ended(0));
    EXPECT_TRUE(run.Memory().standby);
    run.Then(Ended(3));
    EXPECT_FALSE(run.Memory().standby);
}

TEST(RunPolicyTest, WhenTheProgramEndsAndWithWhichStatus) {
    struct Case {
        const char* what;
        std::optional<int> cycles;
        std::vector<RunEvent> events;
        bool end;
        int status;
        std::optional<milliseconds> abandonAfter;
    };
    RunEvent stop{RunEvent::Kind::StopAsked};
    RunEvent signal{RunEvent::Kind::StopAsked};
    signal.signalled = true;
    const Case cases[] = {
        {"running on", {}, {Ended(1), Ended(0, Kind::Failed)}, false, 0, {}},
        {"a close", {}, {Ended(1), stop}, true, 0, {}},
        {"a stop signal waits for the running cycle that long", {}, {signal}, true, 0, kStopGrace},
        {"--cycles ran out", 2, {Ended(1), Ended(1)}, true, 0, {}},
        {"--cycles ran out after an error was shown",
         2,
         {Ended(0, Kind::Failed), Ended(1)},
         true,
         3,
         {}},
        {"a stuck cycle is left at once", {}, {{RunEvent::Kind::Stuck}}, true, 1, milliseconds(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRules rules = Rules();
        rules.cycles = c.cycles;
        rules.stuckAfter = std::chrono::minutes(3);
        Runs run(rules);
        RunStep step;
        for (const RunEvent& event : c.events)
            step = run.Then(event, seconds(1));
        EXPECT_EQ(step.end, c.end);
        EXPECT_EQ(step.due.has_value(), !c.end);
        EXPECT_EQ(run.Memory().status, c.status);
        if (c.abandonAfter)
            EXPECT_EQ(step.abandonAt, run.Now() + *c.abandonAfter);
        else
            EXPECT_EQ(step.abandonAt, std::nullopt);
    }
}

TEST(RunPolicyTest, AStuckCycleIsReportedWithHowLongItWaited) {
    RunRules rules = Rules();
    rules.stuckAfter = std::chrono::minutes(3);
    Runs run(rules);
    EXPECT_EQ(run.Then({RunEvent::Kind::Stuck}).error,
              "The running cycle has not got on for 180 s; the program ends so that it can be "
              "started afresh.");
}

}  // namespace
}  // namespace zv::app
