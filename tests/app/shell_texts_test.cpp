/*
 * Pins down, character for character, the texts that people read: the application's title, error
 * messages and records, the line for each cycle, and the status and held-back lines. The functions
 * under test turn plain values into strings, so no server, window or clock is needed. The longer
 * tests fill one report or state and change it field by field, so an expectation depends on the
 * assignments above it and cannot be moved alone. Times are built as local time, which keeps the
 * expected hours the same in whatever zone the tests run.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "app/run/cycle_reporter.h"
#include "app/run/sync_state.h"
#include "app/setup/application_title.h"
#include "app/setup/error_text.h"

namespace zv::app {
namespace {

// The first character is kept as it is, not raised: "zOVU" gives "zovu", while "ZovuDevozIZ.bin"
// is cut to "ZovuDevozIZ" and becomes "Zovudevoziz". Lower case has to work on characters beyond
// ASCII too, as "ÑANDÚ.exe" shows. A name that starts with a dot leaves nothing.
TEST(ApplicationTitle, IsTheFileNameUpToTheFirstDotWithTheRestLowerCase) {
    const struct {
        const char* file;
        const char* title;
    } cases[] = {
        {"zovudevoziz", "zovudevoziz"},
        {"ZOVUDEVOZIZ", "Zovudevoziz"},
        {"ZovuDevozIZ.bin", "Zovudevoziz"},
        {"zovu.tar.gz", "zovu"},
        {"zOVU", "zovu"},
        {"ÑANDÚ.exe", "Ñandú"},
        {".hidden", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ApplicationTitle(c.file), c.title);
    }
}

// The last character is compared with "." (0x2E) by its code. A blank, "!", ")", "," and a line
// feed lie below it and get nothing, while "/" (0x2F), ":" and digits lie above it and get a
// period. The "é" must count as above, so its bytes may not be compared as negative values. An
// empty message stays empty.
TEST(ErrorBoxText, AppendsAPeriodAfterACharacterAboveIt) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {"File access denied", "File access denied."},
        {"I/O error 5", "I/O error 5."},
        {"Done.", "Done."},
        {"", ""},
        {"Ends in a blank ", "Ends in a blank "},
        {"Bang!", "Bang!"},
        {"(paren)", "(paren)"},
        {"comma,", "comma,"},
        {"dash-", "dash-"},  // "-" is below "."
        {"slash/", "slash/."},
        {"colon:", "colon:."},
        {"accent é", "accent é."},
        {"line\n", "line\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorBoxText(c.message), c.text);
    }
}

TEST(ErrorRecord, IsOneLineWhateverTheTextHolds) {
    EXPECT_EQ(ErrorRecord("zovudevoziz", "The specified file was not found."),
              "zovudevoziz: The specified file was not found.\n");
    // The blank before the line break and the two control characters after it become a single
    // blank.
    EXPECT_EQ(ErrorRecord("t", "lib.so !\n\rUse TZConnection.LibraryLocation."),
              "t: lib.so ! Use TZConnection.LibraryLocation.\n");
    // Four line-break characters in a row give one blank. The escape character is replaced as
    // well, but the printable rest of its sequence, "[31m", stays as text.
    EXPECT_EQ(ErrorRecord("t", "a\r\n\r\nb\tc\x1b[31md"), "t: a b c [31md\n");
    // At either end such characters are dropped, not turned into blanks.
    EXPECT_EQ(ErrorRecord("t", "\r\nboth ends\n"), "t: both ends\n");
    // An empty text still gives a complete record, with the blank after the colon.
    EXPECT_EQ(ErrorRecord("t", ""), "t: \n");
}

TEST(ApplicationErrorText, NamesClassModuleAndAddress) {
    // The address is padded to eight upper-case hexadecimal digits.
    EXPECT_EQ(ApplicationErrorText("zv::Error", "zovudevoziz", 0x1a2b3c, "Too many open files"),
              "Exception zv::Error in module zovudevoziz at 001A2B3C.\nToo many open files.\n");
    // Only a final "." is spared; other punctuation still gets one.
    EXPECT_EQ(ApplicationErrorText("E", "m", 0x123456789, "Done."),
              "Exception E in module m at 23456789.\nDone.\n");
    // The rule differs from ErrorBoxText, which leaves "Bang!" alone.
    EXPECT_EQ(ApplicationErrorText("E", "m", 0, "Bang!"),
              "Exception E in module m at 00000000.\nBang!.\n");
    // An empty message gets no period, only its line end.
    EXPECT_EQ(ApplicationErrorText("E", "m", 0, ""), "Exception E in module m at 00000000.\n\n");
}

// Leaves the failure and the lease unset; a test that needs one adds it to the returned value.
CycleEnd Ended(const CycleReport& report, CycleEnding ending, int nextIn = 10000) {
    CycleEnd end;
    end.outcome.report = report;
    end.ending = ending;
    end.nextIn = std::chrono::milliseconds(nextIn);
    return end;
}

TEST(CycleLine, SummarisesACycleOrItsFailure) {
    using Ending = CycleEnding;
    CycleReport summary;
    summary.lines = 12;
    summary.headers = 4;
    summary.articles = 2;
    summary.orders = 1;
    summary.orderLines = 12;
    summary.duration = std::chrono::milliseconds(35);
    // A cycle that wrote tells what it did to the snapshot and the staging table.
    EXPECT_EQ(CycleLine(3, Ended(summary, Ending::Written)),
              "cycle 3: 12 pending lines, 4 headers; added 2 articles, 1 orders, 12 order lines; "
              "pedidospendientes kept 0, deleted 0, inserted 0; pedidostmp kept 0, deleted 0, "
              "inserted 0; 35 ms");
    // The fields are kept, deleted, inserted and whether the table was rewritten; the last one
    // adds "(rewritten)" to the line.
    summary.snapshot = {9, 2, 3, false};
    summary.staging = {0, 4, 4, true};
    summary.node = "db2:3306";
    EXPECT_EQ(CycleLine(3, Ended(summary, Ending::Written)),
              "cycle 3: 12 pending lines, 4 headers; added 2 articles, 1 orders, 12 order lines; "
              "pedidospendientes kept 9, deleted 2, inserted 3; pedidostmp kept 0, deleted 4, "
              "inserted 4 (rewritten); 35 ms on db2:3306");
    // Without headers the whole part about pedidostmp goes, although the staging counts are still
    // set. Clearing the node removes "on db2:3306" after the duration.
    summary.headers = 0;
    summary.node.clear();
    EXPECT_EQ(CycleLine(3, Ended(summary, Ending::Written)),
              "cycle 3: 12 pending lines, 0 headers; added 2 articles, 1 orders, 12 order lines; "
              "pedidospendientes kept 9, deleted 2, inserted 3; 35 ms");
    // A failed cycle shows none of the report's counts, even though the same filled report is
    // passed.
    EXPECT_EQ(CycleLine(4, Ended(summary, Ending::Failed, 20000)),
              "cycle 4: failed; next attempt in 20000 ms");

    // The pending lines come from the report and the holder from the lease. What was added and
    // when the next cycle comes are left out.
    CycleEnd standby = Ended(summary, Ending::Standby);
    standby.outcome.lease = {LeaseState::Holder::Other, "connection 42"};
    EXPECT_EQ(CycleLine(5, standby),
              "cycle 5: 12 pending lines; standby, connection 42 holds the production database");
    EXPECT_TRUE(StandbyNotice("connection 42")
                    .starts_with("standby: another synchroniser (connection 42)"));

    CycleReport onNode;
    onNode.node = "db2:3306";
    CycleEnd conflict = Ended(onNode, Ending::RolledBack);
    conflict.outcome.failure = CycleOutcome::Failure{"SQL Error: Deadlock", Error::Kind::Conflict};
    EXPECT_EQ(CycleLine(6, conflict),
              "cycle 6: rolled back by a conflict with another transaction on db2:3306; next "
              "attempt in 10000 ms");
    // The ending stays RolledBack and only the kind changes: it selects the wording and adds that
    // the next attempt goes to the next host.
    conflict.outcome.failure->kind = Error::Kind::Unavailable;
    EXPECT_EQ(CycleLine(7, conflict),
              "cycle 7: the production server on db2:3306 cannot take statements now; next "
              "attempt in 10000 ms on the next host");
}

// The service manager's status: the window's three texts in one line, whatever the error held.
TEST(StatusLine, SaysTheStateTheLastSuccessfulCycleAndTheNextInOneLine) {
    // tm_year counts from 1900 and tm_mon from 0, so this is 4 May 2026, 12:00:05. The -1 lets
    // mktime find out whether summer time applies.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 4;
    local.tm_hour = 12;
    local.tm_min = 0;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const WallClock::time_point at = WallClock::from_time_t(std::mktime(&local));
    SyncState state;
    state.next = at + std::chrono::seconds(10);
    EXPECT_EQ(StatusLine(state), "waiting; last cycle: none yet; next cycle at 12:00:15");
    CycleReport report;
    report.lines = 12;
    report.headers = 4;
    // The only count of added rows set here, and the 15 of "15 rows added".
    report.orderLines = 15;
    state.last = SyncState::LastCycle{at, report};
    const std::string last =
        "last cycle: 2026-05-04 12:00:05, 12 lines and 4 headers read, 15 rows added";
    EXPECT_EQ(StatusLine(state), "waiting; " + last + "; next cycle at 12:00:15");
    // The next time is still set in the state but must not appear while a cycle runs.
    state.phase = SyncState::Phase::Running;
    EXPECT_EQ(StatusLine(state), "running a cycle; " + last);
    // The window's band names the step; the status line stays as it is.
    state.step = "reading the pending lines";
    EXPECT_EQ(StatusLine(state), "running a cycle; " + last);
    EXPECT_EQ(PhaseTitle(state), "running a cycle: reading the pending lines");
    // Closing outranks the phase and the step, both of which are still set.
    state.closing = true;
    EXPECT_EQ(PhaseTitle(state), "closing when this cycle ends");
    state.closing = false;
    state.phase = SyncState::Phase::Standby;
    state.holder = "connection 7";
    EXPECT_EQ(StatusLine(state), "standby, connection 7 holds the production database; " + last +
                                     "; next cycle at 12:00:15");
    // The holder is still set from the standby, yet only the error shows. Its line feed becomes a
    // blank to keep the status on one line, and "next cycle" turns into "next attempt".
    state.phase = SyncState::Phase::Retrying;
    state.error = "SQL Error: Table 'manufab.pedidos' doesn't exist\nsecond line.";
    EXPECT_EQ(StatusLine(state),
              "retrying after an error: SQL Error: Table 'manufab.pedidos' doesn't exist second "
              "line.; " +
                  last + "; next attempt at 12:00:15");
}

// The rows held back, in the window's line and the status line: counted by unit, since the
// first of them.
TEST(HeldBackText, CountsTheRowsByUnitSinceTheFirstHeldBack) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 4;
    local.tm_hour = 12;
    local.tm_min = 0;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const WallClock::time_point at = WallClock::from_time_t(std::mktime(&local));
    SyncState state;
    state.next = at;
    EXPECT_EQ(HeldBackText(state), "none");
    // Taken before any row is held back and compared at the end: with none held, the status line
    // has no "held back" part at all.
    const std::string plain = StatusLine(state);
    using U = HeldRow::Unit;
    state.heldBack = {
        {U::Line, "E1/A/2026/7/2", "lineaspedidos", "r", at + std::chrono::minutes(5)}};
    EXPECT_EQ(HeldBackText(state), "1 order line since 2026-05-04 12:05:05");
    // Added second but held back five minutes earlier, so the time shown must be the earliest one
    // and not that of the first element.
    state.heldBack.push_back({U::Line, "E1/A/2026/7/3", "pedidospendientes", "r", at});
    EXPECT_EQ(HeldBackText(state), "2 order lines since 2026-05-04 12:00:05");
    // A later row of another unit adds its own count and leaves the time alone.
    state.heldBack.push_back(
        {U::Header, "E1/A/2026/8", "pedidos", "r", at + std::chrono::hours(1)});
    EXPECT_EQ(HeldBackText(state), "2 order lines and 1 order since 2026-05-04 12:00:05");
    // Only the header is left, so the time moves forward to its own, one hour after noon.
    state.heldBack.erase(state.heldBack.begin(), state.heldBack.begin() + 2);
    EXPECT_EQ(HeldBackText(state), "1 order since 2026-05-04 13:00:05");
    EXPECT_EQ(StatusLine(state),
              "waiting; last cycle: none yet; held back: 1 order since "
              "2026-05-04 13:00:05; next cycle at 12:00:05");
    EXPECT_EQ(plain, "waiting; last cycle: none yet; next cycle at 12:00:05");
}

}  // namespace
}  // namespace zv::app
