/*
 * Checks the main window by the texts and sizes a user would see. A test builds a window on the
 * fixture's close callback, sets up a SyncState, turns it into a view with ViewOf and hands that
 * to Draw, then reads the label texts back. A change to the state shows only after another Draw,
 * so tests that alter it draw again before they compare. Qt needs an application object alive
 * before any of these widgets is built.
 */
#include "app/desktop/main_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <QCloseEvent>
#include <ctime>

#include "app/desktop/cycle_chart.h"
#include "tests/app/qt_print.h"

namespace zv::app {
namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    int closeRequests = 0;
    // The callback holds the fixture's address. The windows that get it are locals of the test
    // bodies, so they are gone before the fixture is.
    std::function<void()> closeRequested = [this] { ++closeRequests; };
};

// Gives a moment on 4 May 2026 in the machine's own time zone, so the clock times expected below
// do not depend on the zone. tm counts years from 1900 and months from 0, which makes month 4 May.
WallClock::time_point At(int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 4;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies on that day. A fixed 0
    // would move the result by an hour where it does.
    local.tm_isdst = -1;
    return WallClock::from_time_t(std::mktime(&local));
}

TEST_F(MainWindowTest, IsASizeableForm1OfTheDesignedSizeThatTakesNoInput) {
    MainWindow window(closeRequested);
    window.Show(ShowCommand::Normal);
    // The designed size is given for 96 dots per inch. At 120 the scale is 1.25, and 814 by 364
    // becomes 1018 by 455, since 1017.5 rounds up.
    const qreal scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
    EXPECT_EQ(window.windowTitle(), "Form1");
    EXPECT_EQ(window.size(), QSize(qRound(814 * scale), qRound(364 * scale)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindow());
    // Labels and the chart only: nothing to click, type or choose.
    const auto widgets = window.findChildren<QWidget*>();
    // Without a child widget the loop below would check nothing and still pass.
    EXPECT_FALSE(widgets.isEmpty());
    for (const QWidget* w : widgets) {
        EXPECT_TRUE(qobject_cast<const QLabel*>(w) != nullptr ||
                    qobject_cast<const CycleChart*>(w) != nullptr)
            << w->metaObject()->className();
    }
    EXPECT_EQ(window.StateText(), "waiting");
    EXPECT_EQ(window.ErrorText(), "none");
    EXPECT_EQ(window.LastCycleText(), "none yet");
    EXPECT_EQ(window.ServerText(), "not written to yet");
    EXPECT_EQ(window.HeldBackText(), "none");
    EXPECT_LT(window.minimumSize().width(), window.width());  // sizeable
    EXPECT_GT(window.maximumSize().width(), window.width());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.backgroundRole(), QPalette::Button);
    EXPECT_EQ(window.font().pixelSize(), qRound(11 * scale));
    EXPECT_FALSE(window.windowIcon().isNull());
    // Everything fits the designed size: no label is pushed out or squeezed to nothing.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        EXPECT_TRUE(window.rect().contains(label->geometry())) << label->text().toStdString();
        EXPECT_GT(label->height(), 0);
    }
    const CycleChart* chart = window.findChild<CycleChart*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_GE(chart->height(), 120);
}

TEST_F(MainWindowTest, StartsMinimisedOrMaximisedWhenAsked) {
    MainWindow minimised(closeRequested);
    minimised.Show(ShowCommand::Minimized);
    EXPECT_TRUE(minimised.windowState().testFlag(Qt::WindowMinimized));
    MainWindow maximised(closeRequested);
    maximised.Show(ShowCommand::Maximized);
    EXPECT_TRUE(maximised.windowState().testFlag(Qt::WindowMaximized));
}

// The labels after a successful cycle, during one, after an error, and in standby; every text
// the window shows is on a label (nothing hidden in a tooltip).
TEST_F(MainWindowTest, ShowsTheStateTheErrorTheLastSuccessfulCycleAndTheNextOne) {
    MainWindow window(closeRequested);
    window.Show(ShowCommand::Normal);
    const WallClock::time_point at = At(12, 0, 5);
    SyncState state;
    CycleReport report;
    report.node = "db2:3307";
    report.lines = 12;
    report.headers = 4;
    report.orderLines = 15;
    state.last = SyncState::LastCycle{at, report};
    // Last cycle, error and next cycle get different times, 12:00:05, 12:00:07 and 12:00:15, so a
    // label that shows the wrong one fails.
    state.next = at + std::chrono::seconds(10);

    struct Case {
        SyncState::Phase phase;
        std::string error;
        std::string holder;
        QString stateText;
        QString errorText;
        QString nextText;
    };
    // The next cycle stays at 12:00:15 in the state throughout, yet a running cycle must read as
    // now. The two standby rows differ only in whether the holder is known.
    const Case cases[] = {
        {SyncState::Phase::Waiting, {}, {}, "waiting", "none", "at 12:00:15"},
        {SyncState::Phase::Running, {}, {}, "running a cycle", "none", "now"},
        {SyncState::Phase::Retrying,
         "SQL Error: Lost connection to server during query.",
         {},
         "retrying after an error",
         "2026-05-04 12:00:07 SQL Error: Lost connection to server during query.",
         "at 12:00:15"},
        {SyncState::Phase::Standby,
         {},
         "connection 42",
         "standby, connection 42 holds the production database",
         "none",
         "at 12:00:15"},
        {SyncState::Phase::Standby,
         {},
         {},
         "standby, another connection holds the production database",
         "none",
         "at 12:00:15"},
    };
    // One window serves all the cases, so the row after the retry also shows that an old error
    // goes away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateText.toStdString());
        state.phase = c.phase;
        state.error = c.error;
        // Set even where there is no error: the time alone must not bring up an error text.
        state.errorAt = at + std::chrono::seconds(2);
        state.holder = c.holder;
        window.Draw(ViewOf(state, WallClock::now()));
        EXPECT_EQ(window.StateText(), c.stateText);
        EXPECT_EQ(window.ErrorText(), c.errorText);
        EXPECT_EQ(window.LastCycleText(),
                  "2026-05-04 12:00:05, 12 lines and 4 headers read, "
                  "15 rows added, on db2:3307");
        EXPECT_EQ(window.NextCycleText(), c.nextText);
        EXPECT_EQ(window.ServerText(), "db2:3307");
        QStringList shown;
        for (const QLabel* label : window.findChildren<QLabel*>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(c.stateText)) << shown.join("|").toStdString();
        EXPECT_TRUE(shown.contains(c.errorText)) << shown.join("|").toStdString();
        EXPECT_EQ(window.HeldBackText(), "none");
    }
    // The held row's time is the one in the text, and a single row takes the singular. Its key and
    // reason do not show up there.
    state.heldBack = {{HeldRow::Unit::Line, "E1/A/2026/1004/1", "lineaspedidos", "r", at}};
    window.Draw(ViewOf(state, WallClock::now()));
    EXPECT_EQ(window.HeldBackText(), "1 order line since 2026-05-04 12:00:05");
    EXPECT_EQ(window.windowTitle(), "Form1");
}

// The last cycle's rows, table by table: what the copies kept, deleted and inserted, what the
// merges added and changed; a dash where a table has no such figure.
TEST_F(MainWindowTest, ShowsTheLastCyclesRowsTableByTable) {
    MainWindow window(closeRequested);
    SyncState state;
    // mid(1) leaves out the table name. Before the first Draw the figures are empty, which differs
    // from the dash for a figure a table does not have.
    for (int t = 0; t < MainWindow::kTables; ++t)
        EXPECT_EQ(window.TableRowTexts(t).mid(1), QStringList({"", "", "", ""})) << t;

    CycleReport report;
    report.lines = 12;
    report.headers = 4;
    // The figures are rows kept, deleted and inserted; the flag in fourth place adds the word
    // rewritten to the table's name.
    report.snapshot = {10, 3, 2, false};
    report.staging = {3, 1, 1, true};
    report.articles = 2;
    report.descriptions = 5;
    report.orders = 1;
    report.orderLines = 2;
    state.last = SyncState::LastCycle{WallClock::now(), report};
    window.Draw(ViewOf(state, WallClock::now()));
    EXPECT_EQ(window.TableRowTexts(0), QStringList({"pedidospendientes", "10", "3", "2", "–"}));
    EXPECT_EQ(window.TableRowTexts(1), QStringList({"pedidostmp (rewritten)", "3", "1", "1", "–"}));
    EXPECT_EQ(window.TableRowTexts(2), QStringList({"articulos", "–", "–", "2", "5"}));
    EXPECT_EQ(window.TableRowTexts(3), QStringList({"pedidos", "–", "–", "1", "–"}));
    EXPECT_EQ(window.TableRowTexts(4), QStringList({"lineaspedidos", "–", "–", "2", "–"}));

    // No header read: the staging table was not touched.
    state.last->report.headers = 0;
    // The staging figures are still in the report; the header count of 0 alone turns them into
    // dashes and drops the mark.
    window.Draw(ViewOf(state, WallClock::now()));
    EXPECT_EQ(window.TableRowTexts(1), QStringList({"pedidostmp", "–", "–", "–", "–"}));
}

// A close waits for the running cycle: the window only passes the request on and stays.
TEST_F(MainWindowTest, AClosePassesTheRequestOnAndTheWindowStays) {
    MainWindow window(closeRequested);
    window.Show(ShowCommand::Normal);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(window.isVisible());

    // While it waits, the band says so and names no step.
    SyncState state;
    state.phase = SyncState::Phase::Running;
    state.step = "writing pedidostmp";
    window.Draw(ViewOf(state, WallClock::now()));
    EXPECT_EQ(window.StateText(), "running a cycle: writing pedidostmp");
    // The phase and the step are still set, so closing has to take precedence over both.
    state.closing = true;
    window.Draw(ViewOf(state, WallClock::now()));
    EXPECT_EQ(window.StateText(), "closing when this cycle ends");
}

}  // namespace
}  // namespace zv::app
