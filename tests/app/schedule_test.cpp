// When the next cycle is due and what the program shows after each ending, without a server:
// the schedule hears only what the cycles came to.
#include "app/run/schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zv::app {
namespace {

using Ending = NextStep::Ending;
using std::chrono::milliseconds;

// Everything the schedule tells, in order.
struct Journal : CycleListener {
    // The listener and the error display both append here, so one list proves the order between a
    // text shown and the end told.
    std::vector<std::string> entries;
    std::vector<SyncState::Phase> phases;
    void CycleEnded(const CycleEnd& end) override {
        entries.push_back("ended in " + std::to_string((end.nextIn + 500) / 1000) + " s");
    }
    void StateChanged(const SyncState& state) override { phases.push_back(state.phase); }
    void StandbyBegan(const std::string& holder) override {
        entries.push_back("standby " + holder);
    }
};

// Builds the end of a cycle as the schedule receives it. An empty failure text leaves the outcome
// without a failure, and the lease is filled in for Standby alone.
CycleEnd End(Ending ending, int lines, int nextIn, std::string failure = {}) {
    CycleEnd end;
    end.next.ending = ending;
    end.outcome.report.lines = lines;
    end.nextIn = nextIn;
    // The kind is Refused whatever the ending, so a test that varies the ending does not vary the
    // kind with it.
    if (!failure.empty())
        end.outcome.failure = CycleOutcome::Failure{failure, Error::Kind::Refused};
    if (ending == Ending::Standby)
        end.outcome.lease = {LeaseState::Holder::Other, "connection 7"};
    return end;
}

class ScheduleTest : public ::testing::Test {
  protected:
    ScheduleTest() { schedule.Listen(journal); }
    // Seconds from now until the next cycle is due, rounded.
    long long DueIn() const {
        // A few milliseconds pass between the end of a cycle and this call. With 9997 ms left,
        // (9997 + 500) / 1000 still gives 10.
        const auto left = schedule.Due() - Schedule::Clock::now();
        return (std::chrono::duration_cast<milliseconds>(left).count() + 500) / 1000;
    }

    std::vector<std::string> shown;
    Journal journal;
    // Declared last because its callback writes to the two members above: they exist before it and
    // outlive it. The interval is in milliseconds.
    Schedule schedule{10000, [this](const std::string& text) {
                          shown.push_back(text);
                          journal.entries.push_back("shown");
                      }};
};

TEST_F(ScheduleTest, ThePauseCountsFromTheEndOfACycleThatHadLinesOrANewPause) {
    EXPECT_EQ(DueIn(), 10);  // one interval after the start
    // The cases run in order on one schedule, so each starts from the due time the one before it
    // left. Counting on from that time would give 20, 30, 30 and 20 seconds instead. The third has
    // no lines, but its pause changes from 20 s to 10 s, which is enough to count from now.
    const struct {
        const char* what;
        CycleEnd end;
        long long dueIn;
    } cases[] = {
        {"lines written", End(Ending::Written, 3, 10000), 10},
        {"a failure: the back-off's first pause", End(Ending::Failed, 0, 20000, "x"), 20},
        {"back to the interval", End(Ending::Written, 0, 10000), 10},
        {"standby", End(Ending::Standby, 3, 10000), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        schedule.CycleStarted();
        schedule.CycleEnded(c.end);
        EXPECT_EQ(DueIn(), c.dueIn);
    }
}

TEST_F(ScheduleTest, ACycleWithoutLinesKeepsTheRhythmOfTheTicks) {
    const auto first = schedule.Due();
    schedule.CycleStarted();
    schedule.CycleEnded(End(Ending::Written, 0, 10000));
    // Both are stored due times, so the difference is exact and needs no rounding, however long
    // the test took.
    EXPECT_EQ(schedule.Due() - first, milliseconds(10000));
    // The end tells when the next one is due from now.
    EXPECT_EQ(journal.entries.back(), "ended in " + std::to_string(DueIn()) + " s");
}

TEST_F(ScheduleTest, AFailureIsShownOnceAfterTheStateAndBeforeTheEnd) {
    schedule.CycleStarted();
    schedule.CycleEnded(End(Ending::Failed, 0, 20000, "SQL Error: gone"));
    EXPECT_EQ(shown, std::vector<std::string>{"SQL Error: gone."});
    // The text has to be out before the listener hears of the end.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"shown", "ended in 20 s"}));
    EXPECT_EQ(schedule.State().phase, SyncState::Phase::Retrying);
    EXPECT_EQ(schedule.State().error, "SQL Error: gone.");
    EXPECT_EQ(schedule.ErrorsShown(), 1);

    // A quiet retry shows nothing; the next cycle that goes well clears the error.
    schedule.CycleStarted();
    // This failure has the same kind as the first one, so the kind is not what keeps it quiet.
    schedule.CycleEnded(End(Ending::RolledBack, 3, 10000, "SQL Error: Deadlock"));
    schedule.CycleStarted();
    schedule.CycleEnded(End(Ending::Written, 3, 10000));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(schedule.State().phase, SyncState::Phase::Waiting);
    EXPECT_EQ(schedule.State().error, "");
    // An assertion that stops the test, since the next line reads through the value.
    ASSERT_TRUE(schedule.State().last);
    EXPECT_EQ(schedule.State().last->report.lines, 3);
}

TEST_F(ScheduleTest, AStandbyIsToldOnceAndLastsThroughCyclesWithoutLines) {
    // The third end carries no lease and no lines. It proves nothing about who holds the database,
    // so both the phase and the holder must stay from the cycles before.
    for (const CycleEnd& end : {End(Ending::Standby, 3, 10000), End(Ending::Standby, 3, 10000),
                                End(Ending::Written, 0, 10000)}) {
        schedule.CycleStarted();
        schedule.CycleEnded(end);
        EXPECT_EQ(schedule.State().phase, SyncState::Phase::Standby);
        EXPECT_EQ(schedule.State().holder, "connection 7");
    }
    // Counted rather than compared as a whole, because the ends of the three cycles stand in the
    // same list.
    EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "standby connection 7"),
              1);
    // Neither a standby nor an empty cycle during one counts as a last successful cycle.
    EXPECT_FALSE(schedule.State().last);
    // Lines written again: no longer a standby.
    schedule.CycleStarted();
    schedule.CycleEnded(End(Ending::Written, 3, 10000));
    EXPECT_EQ(schedule.State().phase, SyncState::Phase::Waiting);
}

TEST_F(ScheduleTest, TheRunningCycleShowsItsStepAndAWaitingClose) {
    schedule.CycleStarted();
    schedule.StepBegan(CycleStep::Staging);
    EXPECT_EQ(schedule.State().phase, SyncState::Phase::Running);
    EXPECT_EQ(schedule.State().step, "writing pedidostmp");
    // A running cycle has no next time yet; it comes back with the end of the cycle, below.
    EXPECT_FALSE(schedule.State().next);
    schedule.Closing();
    EXPECT_TRUE(schedule.State().closing);
    schedule.CycleEnded(End(Ending::Written, 3, 10000));
    EXPECT_EQ(schedule.State().step, "");
    EXPECT_TRUE(schedule.State().next);
}

}  // namespace
}  // namespace zv::app
