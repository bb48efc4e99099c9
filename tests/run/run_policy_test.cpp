// What follows each happening, decided from memory, the progress count and the time alone:
// tables of cases on a clock that the test moves.
#include "app/run/run_policy.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/setup/error_text.h"
#include "app/setup/settings.h"
#include "sync/held_back.h"

namespace zv::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Kind = Error::Kind;
using Holder = LeaseState::Holder;
using Start = RunAction::Start;
using Leave = RunAction::Leave;

// Fixed start an hour after the clock's epoch, so no real time enters a test and expected instants
// can be written as t0 plus an offset.
const RunClock::time_point t0 = RunClock::time_point() + std::chrono::hours(1);

// Builds the event for a cycle's end. Without a failure the outcome counts as a success and the
// message goes unused; the holder only carries a description when it is Other. The defaults stand
// for a synchroniser on a single server that holds the lock itself.
RunEvent Ended(int lines, std::optional<Kind> failure = {}, std::string message = "SQL Error: x",
               Holder holder = Holder::Us, bool cluster = false) {
    RunEvent event{RunEvent::Kind::CycleEnded};
    event.outcome.report.lines = lines;
    if (failure)
        event.outcome.failure = CycleOutcome::Failure{message, *failure};
    event.outcome.lease = {holder, holder == Holder::Other ? "connection 7" : ""};
    event.outcome.cluster = cluster;
    return event;
}

// An empty failure means the configuration step succeeded; a text means it ended with that error.
// Either way the event marks the end of the step.
RunEvent Configured(std::optional<std::string> failure = {}) {
    RunEvent event{RunEvent::Kind::Configured};
    event.failure = std::move(failure);
    return event;
}

// The progress count is compared with the one remembered from earlier ticks, so passing the same
// number again means the job has not moved, and a different one means it has.
RunEvent Tick(unsigned long progress = 0) {
    RunEvent event{RunEvent::Kind::Tick};
    event.progress = progress;
    return event;
}

// False stands for a close, which waits for the running cycle without limit; true stands for a
// stop signal, which waits only kStopGrace.
RunEvent Stop(bool signalled) {
    RunEvent event{RunEvent::Kind::StopAsked};
    event.signalled = signalled;
    return event;
}

// Runs events one after another, each `after` the one before, from a start at t0.
class Runs {
  public:
    // Started goes through Then in the body, when memory_ and now_ already have their initial
    // values. Its delay is zero, so the clock still reads t0 afterwards, and the answer is kept
    // for tests that look at the very first action.
    explicit Runs(RunRules rules) : rules_(rules) { first_ = Then({RunEvent::Kind::Started}); }
    // The clock moves before the decision, so the event is judged at its own instant. All state
    // between events travels in memory_, which is replaced whole by what Decide returns; an event
    // that bypassed this method would be lost to the later ones.
    RunAction Then(const RunEvent& event, milliseconds after = milliseconds(0)) {
        now_ += after;
        RunDecision d = Decide(rules_, memory_, event, now_);
        memory_ = d.memory;
        return d.action;
    }
    // The configuration step ended at once, and the first cycle started when it was due.
    void ToFirstCycle() {
        // Ends the configuration step at t0 and ticks one interval later, so a caller continues
        // with a running cycle at t0 plus the interval. A failed ASSERT here returns from this
        // helper only, not from the test that called it.
        Then(Configured());
        ASSERT_EQ(Then(Tick(), rules_.interval).start, Start::Cycle);
    }
    // A cycle started once the next one fell due.
    RunAction NextCycle() {
        // Jumps to the due time but keeps the clock from going backwards: when the due time has
        // already passed, the tick comes now. The tick carries a progress count of 0.
        now_ = std::max(now_, memory_.due);
        return Then(Tick());
    }
    // The next cycle is due this long after now.
    milliseconds DueIn() const {
        return std::chrono::duration_cast<milliseconds>(memory_.due - now_);
    }
    const RunAction& First() const { return first_; }
    const RunMemory& Memory() const { return memory_; }
    RunClock::time_point Now() const { return now_; }

  private:
    RunRules rules_;
    RunMemory memory_;
    RunClock::time_point now_ = t0;
    RunAction first_;
};

// Sets the interval alone. The deadlines stay at their defaults, with which no job counts as stuck
// and no wake is asked for on that account.
RunRules Rules(milliseconds interval = seconds(10)) {
    RunRules rules;
    rules.interval = interval;
    return rules;
}

// Deadlines of a second each: a call may take 2 s (a connect and its login's answer), so a
// job is stuck after 3 s without progress.
RunRules Deadlines(milliseconds interval = seconds(10)) {
    RunRules rules = Rules(interval);
    rules.mysqlConnect = rules.mysqlWait = rules.erpLogin = rules.erpWait = seconds(1);
    return rules;
}

// Checks the three durations derived from the rules, then the copying of settings into rules. In
// the table an empty duration is zero, meaning no watchdog, no stuck limit or no beats.
TEST(RunPolicyTest, TheRulesOfTheSettingsGiveTheStuckLimitTheLeaseAndTheBeats) {
    struct Case {
        const char* what;
        milliseconds interval;
        std::array<int, 4> deadlines;  // s: production connect and wait, ERP login and wait
        std::chrono::microseconds watchdog;
        milliseconds stuckAfter;
        seconds leaseTerm;
        milliseconds beatPeriod;
    };
    // The expected leases fit three intervals plus two thirds of the stuck limit, rounded up to
    // whole seconds. The defaults give 30 s + 120 s = 150 s; the fast cluster gives 1.5 s + 120 s
    // = 121.5 s, so 122 s. Without a stuck limit only the intervals count: 30 s, or 0.3 s raised
    // to 1 s. The stuck limit of 37.5 s is one and a half times the 20 s connect plus its 5 s
    // answer.
    const Case cases[] = {
        {"the defaults",
         seconds(10),
         {10, 60, 15, 30},
         seconds(120),
         seconds(180),
         seconds(150),
         seconds(30)},
        {"the ERP's statement is the longest call",
         seconds(10),
         {1, 2, 3, 40},
         {},
         seconds(120),
         seconds(110),
         {}},
        {"a connect and its login's answer",
         seconds(1),
         {20, 5, 1, 1},
         {},
         milliseconds(37500),
         seconds(28),
         {}},
        {"a fast cluster: a slow cycle keeps its lease",
         milliseconds(500),
         {10, 60, 15, 30},
         {},
         seconds(180),
         seconds(122),
         {}},
        {"a call without deadline: nothing is stuck",
         seconds(10),
         {10, 0, 15, 30},
         std::chrono::microseconds(3),
         {},
         seconds(30),
         milliseconds(1)},
        {"a short interval without deadlines: a second's lease",
         milliseconds(100),
         {0, 0, 0, 0},
         {},
         {},
         seconds(1),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRules rules = Rules(c.interval);
        rules.mysqlConnect = seconds(c.deadlines[0]);
        rules.mysqlWait = seconds(c.deadlines[1]);
        rules.erpLogin = seconds(c.deadlines[2]);
        rules.erpWait = seconds(c.deadlines[3]);
        // Beats come at a quarter of this period: 120 s gives 30 s. A quarter of 3 microseconds
        // would be less than a millisecond, so the row expects the period to be held at 1 ms
        // rather than fall to zero, which means no beats.
        rules.watchdog = c.watchdog;
        EXPECT_EQ(StuckAfter(rules), c.stuckAfter);
        EXPECT_EQ(LeaseTerm(rules), c.leaseTerm);
        EXPECT_EQ(BeatPeriod(rules), c.beatPeriod);
    }
    // The settings' own deadlines are the rules' deadlines.
    Settings settings;
    // Each setting gets a different value, so two deadlines swapped in RulesFor would show up as a
    // mismatch.
    settings.interval = milliseconds(700);
    settings.mysqlConnectTimeout = seconds(1);
    settings.mysqlTimeout = seconds(2);
    settings.erpLoginTimeout = seconds(3);
    settings.erpTimeout = seconds(4);
    // The second argument is the cycle limit, which does not come from the settings.
    const RunRules fromSettings = RulesFor(settings, 3);
    EXPECT_EQ(fromSettings.interval, milliseconds(700));
    EXPECT_EQ(fromSettings.mysqlConnect, seconds(1));
    EXPECT_EQ(fromSettings.mysqlWait, seconds(2));
    EXPECT_EQ(fromSettings.erpLogin, seconds(3));
    EXPECT_EQ(fromSettings.erpWait, seconds(4));
    EXPECT_EQ(fromSettings.cycles, 3);
}

// A failed configuration step still counts as ended: its error is shown with a full stop added,
// and cycles go on. The step ends at 3 s, yet the first cycle stays due at 10 s, not at 13 s.
TEST(RunPolicyTest, TheFirstCycleIsDueOneIntervalAfterTheStartWhateverTheConfigurationDoes) {
    Runs run(Rules());
    EXPECT_EQ(run.First().start, Start::Configuration);
    const RunAction configured =
        run.Then(Configured("The specified file was not found"), seconds(3));
    EXPECT_TRUE(configured.configured);
    EXPECT_EQ(configured.shown, std::vector<std::string>{"The specified file was not found."});
    EXPECT_EQ(configured.wakeAt, t0 + seconds(10));
    // 3 s + 6 s = 9 s, one second early, so nothing starts; the next tick falls exactly on 10 s,
    // and a tick at the due time itself is enough to start the cycle.
    EXPECT_EQ(run.Then(Tick(), seconds(6)).start, Start::Nothing);
    EXPECT_EQ(run.Then(Tick(), seconds(1)).start, Start::Cycle);
}

TEST(RunPolicyTest, NoCycleStartsBeforeTheConfigurationStepHasEnded) {
    // These rules have neither deadlines nor a watchdog, so while the step runs there is nothing
    // to wake for; only its end can bring the next decision.
    Runs run(Rules());
    // Due at 10 s; the configuration step takes 25 s.
    EXPECT_EQ(run.First().wakeAt, std::nullopt);
    // At 12 s the cycle is overdue by 2 s, but the configuration step still holds the worker, and
    // two jobs must not run at once.
    EXPECT_EQ(run.Then(Tick(), seconds(12)).start, Start::Nothing);
    const RunAction configured = run.Then(Configured(), seconds(13));
    // The end of the step at 25 s does not start the cycle itself. It asks for a wake at 10 s,
    // already past, and the cycle starts on the tick that follows.
    EXPECT_EQ(configured.start, Start::Nothing);
    // The tick that fell due meanwhile comes at once.
    EXPECT_EQ(configured.wakeAt, t0 + seconds(10));
    EXPECT_EQ(run.Then(Tick()).start, Start::Cycle);
}

// The pause after each ending, in order, each cycle taking a second.
TEST(RunPolicyTest, PausesFollowTheEndingsAndFailuresBackOffUpToTheLongestPause) {
    // One row per cycle, all run through the same memory, so the order of the rows is part of the
    // test: each expected pause depends on the failures before it.
    struct Case {
        const char* what;
        RunEvent event;
        milliseconds dueIn;
        CycleEnding ending;
        bool error;
        bool failOver;
    };
    // The pauses of the failures go 9, 20, 40 and 80 s. The first is one interval counted from the
    // tick, less the second the cycle took; the later ones count from the cycle's end. The quiet
    // conflict between 40 and 80 neither adds to the row of failures nor clears it, which is why
    // the next failure continues at 80 s. A success clears it.
    const Case cases[] = {
        {"lines written", Ended(3), seconds(10), CycleEnding::Written, false, false},
        // No lines read: in the rhythm of the ticks, 10 s after the last one.
        {"a failure: one interval", Ended(0, Kind::Failed), seconds(9), CycleEnding::Failed, true,
         false},
        {"a second: twice that", Ended(0, Kind::Refused), seconds(20), CycleEnding::Failed, true,
         false},
        {"a lost link: twice again, on the next host", Ended(0, Kind::LinkLost), seconds(40),
         CycleEnding::Failed, true, true},
        {"a conflict, first in a row: quiet, at the interval", Ended(3, Kind::Conflict),
         seconds(10), CycleEnding::RolledBack, false, false},
        {"a second conflict: a failure, backing off from where it was", Ended(3, Kind::Conflict),
         seconds(80), CycleEnding::Failed, true, false},
        {"success starts over", Ended(3), seconds(10), CycleEnding::Written, false, false},
        {"a node that cannot take statements: quietly to the next host",
         Ended(0, Kind::Unavailable), seconds(9), CycleEnding::RolledBack, false, true},
        {"another synchroniser holds the lease", Ended(3, {}, "", Holder::Other), seconds(10),
         CycleEnding::Standby, false, false},
    };
    Runs run(Rules());
    run.ToFirstCycle();
    // Holds the verdict of the row before, because a fail-over is decided when one cycle ends but
    // carried out when the next one starts.
    bool failOver = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ToFirstCycle has already started a cycle for the first row; the later rows find none
        // running and start their own.
        if (run.Memory().running == RunMemory::Job::None) {
            const RunAction started = run.NextCycle();
            ASSERT_EQ(started.start, Start::Cycle);
            // The cycle after a fail-over verdict goes to the next host.
            EXPECT_EQ(started.failOver, failOver);
        }
        const RunAction action = run.Then(c.event, seconds(1));
        ASSERT_TRUE(action.ended);
        EXPECT_EQ(run.DueIn(), c.dueIn);
        EXPECT_EQ(action.ended->nextIn, c.dueIn);
        // With no watchdog and no stuck limit, the next cycle is the only thing to wake for, so
        // the wake and the due time are the same instant.
        EXPECT_EQ(action.wakeAt, run.Now() + c.dueIn);
        EXPECT_EQ(action.ended->ending, c.ending);
        EXPECT_EQ(action.shown.size(), c.error ? 1u : 0u);
        EXPECT_EQ(action.ended->failOver, c.failOver);
        EXPECT_EQ(action.leave, Leave::No);
        failOver = c.failOver;
    }
    EXPECT_EQ(run.Memory().errorsShown, 4);
}

// How each outcome reads, on a single server and on a cluster, first in a row or after a
// cycle that was tried again quietly.
TEST(RunPolicyTest, AnOutcomeReadsByItsFailureTheServerAndTheRetriesBefore) {
    // An empty failure is a cycle that got through. With afterQuietRetry set, the cycle before it
    // was rolled back quietly, which uses up the one quiet retry.
    struct Case {
        const char* what;
        std::optional<Kind> failure;
        bool cluster;
        Holder holder;
        bool afterQuietRetry;
        CycleEnding ending;
        bool failOver;
    };
    // The rows differ in what the holder means. On a cluster, a conflict while another holds the
    // lease is a lost race and reads as standby, even after a quiet retry. On a single server the
    // same conflict is an ordinary rollback. LinkLost and Unavailable ask for the next host
    // whichever way the cycle ends.
    const Case cases[] = {
        {"wrote", {}, false, Holder::Us, false, CycleEnding::Written, false},
        {"nothing pending", {}, true, Holder::Unknown, false, CycleEnding::Written, false},
        {"another holds the lock", {}, false, Holder::Other, false, CycleEnding::Standby, false},
        {"another holds the lease", {}, true, Holder::Other, true, CycleEnding::Standby, false},
        {"link lost", Kind::LinkLost, false, Holder::Us, false, CycleEnding::Failed, true},
        {"node lost on a cluster", Kind::LinkLost, true, Holder::Us, true, CycleEnding::Failed,
         true},
        {"node not ready, first", Kind::Unavailable, true, Holder::Unknown, false,
         CycleEnding::RolledBack, true},
        {"node not ready, again", Kind::Unavailable, true, Holder::Unknown, true,
         CycleEnding::Failed, true},
        {"conflict, first", Kind::Conflict, true, Holder::Us, false, CycleEnding::RolledBack,
         false},
        {"conflict, lease not asked", Kind::Conflict, true, Holder::Unknown, false,
         CycleEnding::RolledBack, false},
        {"conflict, again", Kind::Conflict, true, Holder::Us, true, CycleEnding::Failed, false},
        {"race for the lease lost", Kind::Conflict, true, Holder::Other, false,
         CycleEnding::Standby, false},
        {"race lost after a conflict", Kind::Conflict, true, Holder::Other, true,
         CycleEnding::Standby, false},
        {"deadlock on a single server", Kind::Conflict, false, Holder::Us, false,
         CycleEnding::RolledBack, false},
        {"a lock held elsewhere cannot roll a single server back", Kind::Conflict, false,
         Holder::Other, false, CycleEnding::RolledBack, false},
        {"deadlock on a single server, again", Kind::Conflict, false, Holder::Us, true,
         CycleEnding::Failed, false},
        {"refused statement", Kind::Refused, false, Holder::Us, false, CycleEnding::Failed, false},
        {"refused value", Kind::BadData, true, Holder::Unknown, false, CycleEnding::Failed, false},
        {"anything else", Kind::Failed, false, Holder::Unknown, false, CycleEnding::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh run for each row, so that no failure, standby or quiet retry from one row
        // colours the next.
        Runs run(Rules());
        run.ToFirstCycle();
        if (c.afterQuietRetry) {
            // The preparing cycle is a conflict on a cluster whose lease is ours, whatever server
            // the row itself describes. If it did not read as RolledBack, the row would not be
            // testing a second attempt, so the test stops here.
            ASSERT_EQ(run.Then(Ended(1, Kind::Conflict, "x", Holder::Us, true)).ended->ending,
                      CycleEnding::RolledBack);
            run.NextCycle();
        }
        const RunAction action = run.Then(Ended(1, c.failure, "SQL Error: x", c.holder, c.cluster));
        ASSERT_TRUE(action.ended);
        EXPECT_EQ(action.ended->ending, c.ending);
        EXPECT_EQ(action.ended->failOver, c.failOver);
    }
}

// A row of failures doubles the pause from the interval up to 300 s, but the limit must not make a
// program with a longer interval try more often after a failure than after a success.
TEST(RunPolicyTest, TheBackOffDoublesToFiveMinutesAndNeverShortensALongInterval) {
    struct Case {
        milliseconds interval;
        std::vector<long long> pauses;  // ms, after the 1st, 2nd, ... failure in a row
    };
    // From 10 s the sixth pause would be 320 s and is cut to 300 s; from 200 s the second would be
    // 400 s and is cut likewise. An interval of 600 s is above the limit and stays as it is. The
    // last row is the largest 32-bit signed count of milliseconds, where doubling in that width
    // would overflow.
    const Case cases[] = {
        {seconds(10), {10000, 20000, 40000, 80000, 160000, 300000, 300000}},
        {milliseconds(100), {100, 200, 400, 800}},
        {seconds(200), {200000, 300000, 300000}},
        {seconds(600), {600000, 600000}},
        {milliseconds(2147483647), {2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        Runs run(Rules(c.interval));
        run.ToFirstCycle();
        // The second round expects the same pauses from the beginning, which shows that the
        // success closing the first round cleared the count of failures.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < c.pauses.size(); ++i) {
                const RunAction action = run.Then(Ended(1, Kind::Failed));
                EXPECT_EQ(action.ended->nextIn.count(), c.pauses[i])
                    << c.interval.count() << " #" << i;
                run.NextCycle();
            }
            // The success itself is followed by the plain interval, however long the pause had
            // grown.
            EXPECT_EQ(run.Then(Ended(1)).ended->nextIn, c.interval);
            run.NextCycle();
        }
    }
}

// With no lines read, the next cycle is due one interval after the last tick, not after the
// cycle's end; when that time has already passed, it is due now.
TEST(RunPolicyTest, ACycleWithoutLinesKeepsTheRhythmAndOneThatFellDueComesAtOnce) {
    Runs run(Rules());
    run.ToFirstCycle();
    // Ends 2 s after its tick at 10 s: the next tick stays at 20 s.
    run.Then(Ended(0), seconds(2));
    EXPECT_EQ(run.Memory().due, t0 + seconds(20));
    // One that ran past its next tick: due at once, not twice.
    run.NextCycle();
    // This cycle started at 20 s and ends at 45 s, past the ticks of 30 s and 40 s. They collapse
    // into a single cycle due at 45 s instead of two made up one after the other.
    RunAction action = run.Then(Ended(0), seconds(25));
    EXPECT_EQ(run.Memory().due, run.Now());
    EXPECT_EQ(action.wakeAt, run.Now());
    EXPECT_EQ(run.Then(Tick()).start, Start::Cycle);
    // Lines read: the pause counts from the end.
    run.Then(Ended(2), seconds(1));
    EXPECT_EQ(run.DueIn(), seconds(10));
}

// The beginning of a standby is reported only on the change into it; a second cycle that finds
// another holder reports nothing new.
TEST(RunPolicyTest, AStandbyIsToldOnceAndLastsThroughCyclesWithoutLines) {
    Runs run(Rules());
    run.ToFirstCycle();
    EXPECT_TRUE(run.Then(Ended(3, {}, "", Holder::Other)).standbyBegan);
    run.NextCycle();
    EXPECT_FALSE(run.Then(Ended(3, {}, "", Holder::Other)).standbyBegan);
    run.NextCycle();
    // A cycle without lines leaves the standby as it was, although its holder reads Us here. Only
    // the later cycle that had lines and wrote them ends it.
    run.Then(Ended(0));
    EXPECT_TRUE(run.Memory().standby);
    run.NextCycle();
    run.Then(Ended(3));
    EXPECT_FALSE(run.Memory().standby);
}

// Rows held back are told once, as an error is, yet they are no failure: no back-off, and no
// error that --cycles reports in its status.
TEST(RunPolicyTest, HeldBackRowsAreShownOnceWithoutBackingOff) {
    RunRules rules = Rules();
    // Two cycles and then the end, so the exit status can be read once the run is over.
    rules.cycles = 2;
    Runs run(rules);
    run.ToFirstCycle();
    RunEvent held = Ended(3);
    // The newly held rows are what gets told, while the rows below list everything held at the
    // moment. A row held for the first time belongs in both.
    held.outcome.heldBack.newlyHeld.push_back(
        {HeldRow::Unit::Line, "E1/A/2026/1004/3", "lineaspedidos", "Duplicate entry", {}});
    held.outcome.heldBack.rows = held.outcome.heldBack.newlyHeld;
    const RunAction action = run.Then(held, seconds(1));
    ASSERT_EQ(action.shown.size(), 1u);
    // The expected text is built with the same functions as the program's notice, so this checks
    // that the notice is shown, not how it is worded.
    EXPECT_EQ(action.shown[0], ErrorBoxText(*HeldBackNotice(held.outcome.heldBack)));
    EXPECT_EQ(action.ended->ending, CycleEnding::Written);
    EXPECT_EQ(action.ended->nextIn, seconds(10));
    // Still held back in the next cycle: nothing new to tell.
    run.NextCycle();
    RunEvent still = Ended(3);
    // Only the full list is filled and newlyHeld stays empty, as for a row that was already told
    // in the cycle before.
    still.outcome.heldBack.rows = held.outcome.heldBack.rows;
    const RunAction last = run.Then(still, seconds(1));
    EXPECT_TRUE(last.shown.empty());
    EXPECT_EQ(last.leave, Leave::End);
    // Status 0 although a notice was shown: had it counted as an error, the end of the cycle limit
    // would give 3.
    EXPECT_EQ(Code(run.Memory().status), 0);
}

// Covers the ways to end: a close, a stop signal, the cycle limit and a stuck cycle, each with its
// exit status: 0 for a plain end, 1 for stuck, 3 when an error was shown before the cycle limit
// ran out.
TEST(RunPolicyTest, WhenTheProgramEndsAndWithWhichStatus) {
    struct Case {
        const char* what;
        std::optional<int> cycles;
        std::vector<RunEvent> events;  // after the first cycle started, each a second later
        Leave leave;
        int status;
        std::optional<milliseconds> abandonAfter;  // the wake asked for, from the last event
    };
    // In the second signal row the signal comes 1 s into the cycle and the tick 1 s later; the
    // wake expected 1 s after that makes the grace 2 s in all, counted from the signal and not
    // restarted by the tick. In the stuck row the ticks come at 1, 2 and 3 s with an unchanged
    // count, and the third reaches the limit of 3 s.
    const Case cases[] = {
        {"running on", {}, {Ended(1)}, Leave::No, 0, {}},
        {"a close while waiting", {}, {Ended(1), Stop(false)}, Leave::End, 0, {}},
        {"a close waits for the running cycle however long",
         {},
         {Stop(false), Tick()},
         Leave::No,
         0,
         {}},
        {"which then ends it", {}, {Stop(false), Ended(1)}, Leave::End, 0, {}},
        {"a stop signal waits for the running cycle that long",
         {},
         {Stop(true)},
         Leave::No,
         0,
         kStopGrace},
        {"and wakes when it runs out", {}, {Stop(true), Tick()}, Leave::No, 0, seconds(1)},
        {"--cycles ran out", 2, {Ended(1), Tick(), Ended(1)}, Leave::End, 0, {}},
        {"--cycles ran out after an error was shown",
         2,
         {Ended(0, Kind::Failed), Tick(), Ended(1)},
         Leave::End,
         3,
         {}},
        {"a stuck cycle is left at once", {}, {Tick(), Tick(), Tick()}, Leave::Abandon, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The deadlines give the stuck limit of 3 s that the last row needs; the other rows must
        // end or wait without reaching it.
        RunRules rules = Deadlines();
        rules.cycles = c.cycles;
        Runs run(rules);
        run.ToFirstCycle();
        RunAction action;
        for (const RunEvent& event : c.events) {
            // A tick between cycles has to wait for the due time or no cycle would start, so it
            // goes through NextCycle. A tick during a cycle comes one second on, like every other
            // event.
            if (event.kind == RunEvent::Kind::Tick && run.Memory().running == RunMemory::Job::None)
                action = run.NextCycle();
            else
                action = run.Then(event, seconds(1));
        }
        EXPECT_EQ(action.leave, c.leave);
        EXPECT_EQ(run.Memory().stopping, run.Memory().ending);
        EXPECT_EQ(Code(run.Memory().status), c.status);
        // Rows with an empty value make no claim about the wake here; once the program leaves,
        // though, no wake may be asked for.
        if (c.abandonAfter) {
            EXPECT_EQ(action.wakeAt, run.Now() + *c.abandonAfter);
        }
        if (action.leave != Leave::No) {
            EXPECT_EQ(action.wakeAt, std::nullopt);
        }
    }
}

// The signal comes 100 ms into the cycle, so the grace runs out before the stuck limit and is what
// ends the program.
TEST(RunPolicyTest, AStopSignalLeavesTheRunningCycleBehindAfterTheGrace) {
    Runs run(Deadlines());
    run.ToFirstCycle();
    const RunAction asked = run.Then(Stop(true), milliseconds(100));
    EXPECT_TRUE(asked.stopping);
    EXPECT_TRUE(asked.closing);
    EXPECT_EQ(asked.wakeAt, run.Now() + kStopGrace);
    // Moving all the while: the grace is no stuck limit.
    EXPECT_EQ(run.Then(Tick(1), kStopGrace - milliseconds(1)).leave, Leave::No);
    // One millisecond completes the grace, and the cycle is left behind even though its count has
    // just moved again.
    const RunAction left = run.Then(Tick(2), milliseconds(1));
    EXPECT_EQ(left.leave, Leave::Abandon);
    // Stopping is announced once, in the answer to the signal, and not repeated when the program
    // leaves.
    EXPECT_FALSE(left.stopping);
    // Leaving a cycle behind because a stop was asked for is no error, unlike leaving a stuck one,
    // which gives 1.
    EXPECT_EQ(Code(run.Memory().status), 0);
    // Nothing follows the end.
    const RunAction after = run.Then(Ended(1), seconds(1));
    // A cycle's end that arrives after the program was abandoned is ignored: it reports no ending
    // and asks for no second leave.
    EXPECT_FALSE(after.ended);
    EXPECT_EQ(after.leave, Leave::No);
}

// A job is stuck only after StuckAfter without the progress count moving; every call that came
// back moves it. Each row: the ticks' times (ms after the job started) and counts.
TEST(RunPolicyTest, AJobThatMovesIsNeverStuck) {
    // The tick times count from the job's start, not from the tick before.
    struct Case {
        const char* what;
        bool configuration;  // the configuration step rather than a cycle
        RunRules rules;
        std::vector<std::pair<int, unsigned long>> ticks;
        bool stuck;                 // at the last tick
        std::optional<int> wakeIn;  // ms after the last tick, while not stuck
    };
    // A move is dated by the tick that saw it. With a count of 4 first seen at 2000 ms, the job is
    // fine at 4999 ms and stuck at 5000 ms. The waiting cycle has not moved since its start, so at
    // 2999 ms the wake is 1 ms away. Without deadlines even an hour in one call gives neither a
    // verdict nor a wake.
    const Case cases[] = {
        {"hosts tried one after another",
         true,
         Deadlines(),
         {{2000, 1}, {4000, 2}, {6000, 3}, {8000, 4}, {9000, 5}},
         false,
         3000},
        {"a cycle that moves", false, Deadlines(), {{2900, 1}, {5800, 2}, {8700, 3}}, false, 3000},
        {"a cycle that waits", false, Deadlines(), {{2000, 0}, {2999, 0}}, false, 1},
        {"a cycle stuck", false, Deadlines(), {{2000, 0}, {3000, 0}}, true, {}},
        {"stuck counts from the last move",
         false,
         Deadlines(),
         {{2000, 4}, {4999, 4}, {5000, 4}},
         true,
         {}},
        {"the configuration step stuck", true, Deadlines(), {{3000, 0}}, true, {}},
        {"a call without deadline is never stuck", false, Rules(), {{3600000, 0}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runs run(c.rules);
        // The configuration step is already running from the start event, so those rows need no
        // preparation; the others first bring a cycle to its start.
        if (!c.configuration)
            run.ToFirstCycle();
        const RunClock::time_point started = run.Now();
        RunAction action;
        // Then takes the time since the last event while the table gives times from the job's
        // start, so the gap is worked out from the current clock: 2000 and 4999 become steps of
        // 2000 and 2999 ms.
        for (const auto& [at, progress] : c.ticks) {
            action = run.Then(Tick(progress), std::chrono::duration_cast<milliseconds>(
                                                  started + milliseconds(at) - run.Now()));
        }
        EXPECT_EQ(action.leave, c.stuck ? Leave::Abandon : Leave::No);
        EXPECT_EQ(Code(run.Memory().status), c.stuck ? 1 : 0);
        if (c.stuck) {
            // The text speaks of a running cycle for the configuration step too, and its 3 s is
            // the stuck limit of the Deadlines rules.
            EXPECT_EQ(action.shown,
                      std::vector<std::string>{"The running cycle has not got on for 3 s; the "
                                               "program ends so that it can be started afresh."});
        } else {
            EXPECT_TRUE(action.shown.empty());
            EXPECT_EQ(action.wakeAt,
                      c.wakeIn ? std::optional(run.Now() + milliseconds(*c.wakeIn)) : std::nullopt);
        }
    }
}

// Beats say that cycles happen: never before the configuration step ended, after every cycle's
// end, between cycles every quarter of the watchdog period, and while a cycle runs only while
// it gets on. Each row: events, each with the time (ms) since the one before and whether it
// beats.
TEST(RunPolicyTest, TheWatchdogHearsBeatsOnlyWhileCyclesHappen) {
    struct Step {
        RunEvent event;
        int after;
        bool beat;
    };
    struct Case {
        const char* what;
        RunRules rules;
        std::vector<Step> steps;
    };
    // With an interval of 60 s no cycle falls due during the short ticks of the first case, so its
    // beats come from waiting alone.
    RunRules watched = Deadlines(seconds(60));
    watched.watchdog = seconds(4);  // a beat a second
    // No deadlines, hence no stuck limit to vouch for a silent call; only a changed progress count
    // can justify a beat while a cycle runs.
    RunRules watchedWithoutLimit = Rules(seconds(60));
    watchedWithoutLimit.watchdog = seconds(4);
    // In the first case the beat periods run on from the start: the step ends at 1500 ms and the
    // first beat comes at 2000 ms, not a full second after the step. A cycle's end beats at once,
    // even 10 ms after the last beat. An unmoved call still beats within the stuck limit, but not
    // after only 500 ms.
    const Case cases[] = {
        {"none while configuring, then one a second while waiting",
         watched,
         {{Tick(), 0, false},
          {Tick(), 1000, false},
          {Configured(), 500, false},
          {Tick(), 500, true},
          {Tick(), 1000, true}}},
        {"after each cycle's end, and while the cycle moves",
         watched,
         {{Configured(), 0, false},
          {Tick(), 60000, true},
          {Tick(1), 1000, true},
          {Tick(2), 1000, true},
          {Ended(1), 10, true}}},
        {"while a call waits within its deadline",
         watched,
         {{Configured(), 0, false},
          {Tick(), 60000, true},
          {Tick(), 1000, true},
          {Tick(), 1000, true},
          {Tick(), 500, false}}},
        {"without a stuck limit: only when it moved since the last beat",
         watchedWithoutLimit,
         {{Configured(), 0, false},
          {Tick(), 60000, true},
          {Tick(1), 1000, true},
          {Tick(1), 1000, false},
          {Tick(1), 1000, false},
          {Tick(2), 1000, true}}},
        {"none without a watchdog",
         Deadlines(),
         {{Configured(), 0, false}, {Ended(1), 10000, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runs run(c.rules);
        int i = 0;
        // The steps go straight through Then with their own gaps, so a tick starts a cycle only
        // where the table lets 60 s pass; the trace adds the step's index to a failure.
        for (const Step& s : c.steps) {
            SCOPED_TRACE(i++);
            EXPECT_EQ(run.Then(s.event, milliseconds(s.after)).beat, s.beat);
        }
    }
}

}  // namespace
}  // namespace zv::app
