// What is held back from cycle to cycle, with the time passed in: left out while unchanged,
// tried again when its row changes or every ten minutes, released once it goes through.
#include "sync/held_back_memory.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using std::chrono::minutes;
using Unit = HeldRow::Unit;

// A fixed time 20000 days past the clock's epoch. Cycle times are offsets from it, so results
// don't depend on when the test runs.
const HeldBackMemory::Time kStart{std::chrono::hours(24 * 20000)};

// The last field is left empty: a test below expects since to equal the time given to Begin, so
// the memory fills it in, not the caller.
HeldRow Line(const std::string& key) {
    return HeldRow{Unit::Line, key, "lineaspedidos", "SQL Error: Out of range", {}};
}

TEST(HeldBackMemory, LeavesAnUnchangedRowOutUntilTenMinutesPassThenTriesItAgain) {
    HeldBackMemory memory;
    memory.Begin(kStart);
    // Nothing is held yet, so the row must be tried. Hold then records the refusal with print 7,
    // which later calls of Skip compare against.
    EXPECT_FALSE(memory.Skip(Unit::Line, "E1/A/2026/1/1", 7));
    memory.Hold(Line("E1/A/2026/1/1"), 7);
    HeldBack first = memory.Commit();
    ASSERT_EQ(first.newlyHeld.size(), 1u);
    EXPECT_EQ(first.newlyHeld[0].since, kStart);
    EXPECT_EQ(first.rows.size(), 1u);

    const struct {
        const char* name;
        minutes after;
        RowPrint print;
        Unit unit;
        bool skipped;
    } cases[] = {
        {"unchanged, soon after", minutes(1), 7, Unit::Line, true},
        {"unchanged, just before ten minutes", minutes(9), 7, Unit::Line, true},
        {"unchanged, ten minutes on", minutes(10), 7, Unit::Line, false},
        {"changed in the ERP", minutes(1), 8, Unit::Line, false},
        {"a header of the same key is another row", minutes(1), 7, Unit::Header, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy because Commit changes the memory: a released row would be
        // missing for the cases after it.
        HeldBackMemory copy = memory;
        copy.Begin(kStart + c.after);
        // The limit includes its own minute: 9 minutes on the row is left out, at exactly 10 it is
        // tried again.
        EXPECT_EQ(copy.Skip(c.unit, "E1/A/2026/1/1", c.print), c.skipped);
        const HeldBack change = copy.Commit();
        EXPECT_TRUE(change.newlyHeld.empty());
        // The Header case enters neither branch, since it asks nothing about the held Line row;
        // only newlyHeld is checked for it.
        if (c.unit == Unit::Line && !c.skipped) {
            // Tried again and not refused: went through.
            ASSERT_EQ(change.released.size(), 1u);
            EXPECT_EQ(change.released[0].key, "E1/A/2026/1/1");
            EXPECT_TRUE(change.rows.empty());
        } else if (c.skipped) {
            EXPECT_EQ(change.rows.size(), 1u);
            EXPECT_TRUE(change.released.empty());
        }
    }
}

TEST(HeldBackMemory, RefusedAgainKeepsItsSinceAndSaysNothingNewAndAGoneRowIsForgotten) {
    HeldBackMemory memory;
    memory.Begin(kStart);
    memory.Hold(Line("a"), 1);
    memory.Hold(Line("b"), 2);
    memory.Commit();

    memory.Begin(kStart + minutes(11));
    EXPECT_FALSE(memory.Skip(Unit::Line, "a", 1));
    EXPECT_TRUE(memory.Retried(Unit::Line, "a"));
    memory.Hold(Line("a"), 1);
    // "b" is no longer read: no longer pending.
    const HeldBack change = memory.Commit();
    // "b" was neither asked about nor held in this cycle, so it drops out of rows without counting
    // as released.
    ASSERT_EQ(change.rows.size(), 1u);
    EXPECT_EQ(change.rows[0].since, kStart);
    EXPECT_TRUE(change.newlyHeld.empty());
    EXPECT_TRUE(change.released.empty());

    // The ten minutes count from the last try.
    memory.Begin(kStart + minutes(20));
    // Minute 20 is only 9 minutes after the retry at minute 11. Counted from since, which is still
    // kStart, the row would be due.
    EXPECT_TRUE(memory.Skip(Unit::Line, "a", 1));
}

TEST(HeldBackMemory, AFailedCycleKeepsNothingOfWhatItFound) {
    HeldBackMemory memory;
    memory.Begin(kStart);
    memory.Hold(Line("a"), 1);
    memory.Commit();
    memory.Begin(kStart + minutes(1));
    memory.Hold(Line("b"), 2);
    // Abandon returns the state of the last Commit, so "a" stays although this cycle never asked
    // about it.
    const HeldBack failed = memory.Abandon();
    ASSERT_EQ(failed.rows.size(), 1u);
    EXPECT_EQ(failed.rows[0].key, "a");
    EXPECT_TRUE(failed.newlyHeld.empty());
    memory.Begin(kStart + minutes(2));
    EXPECT_FALSE(memory.Skip(Unit::Line, "b", 2));
}

TEST(HeldBackMemory, ARowRefusedBesideAnotherIsTriedAgainInTheNextCycleOnce) {
    HeldBackMemory memory;
    memory.Begin(kStart);
    // The third argument earns one early retry: at minute 1 the row is tried despite its unchanged
    // print, but a second such refusal earns no other, so minute 2 skips it.
    memory.Hold(Line("clash"), 5, true);
    memory.Commit();
    memory.Begin(kStart + minutes(1));
    EXPECT_FALSE(memory.Skip(Unit::Line, "clash", 5));
    memory.Hold(Line("clash"), 5, true);  // still refused beside another
    memory.Commit();
    memory.Begin(kStart + minutes(2));
    EXPECT_TRUE(memory.Skip(Unit::Line, "clash", 5));
}

TEST(HeldBackMemory, RowPrintsTellCellsApartWhereverTheyAreCut) {
    // Both hashers receive the letters "ab" in two cells. A print of the joined text alone would
    // be equal, and text moving between cells would pass as unchanged.
    RowHasher ab, a_b;
    ab.Add("ab");
    ab.Add("");
    a_b.Add("a");
    a_b.Add("b");
    EXPECT_NE(ab.Value(), a_b.Value());
}

}  // namespace
}  // namespace zv
