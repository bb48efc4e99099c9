#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/application.h"
#include "app/cycle_chart.h"
#include "app/timer.h"
#include "platform/service_notifier.h"
#include "tests/app/qt_print.h"
#include "tests/app/scripted_box.h"

namespace zv::app {
namespace {

class MainWindowTest : public ::testing::Test {
  protected:
    ServiceNotifier notifier;
    test::ScriptedBox box;
    Application application{"zovu", box, notifier};
};

TEST_F(MainWindowTest, IsASizeableForm1OfTheDesignedSizeThatTakesNoInput) {
    MainWindow window(application);
    window.Show(ShowCommand::Normal);
    const qreal scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;
    EXPECT_EQ(window.windowTitle(), "Form1");
    EXPECT_EQ(window.size(), QSize(qRound(814 * scale), qRound(364 * scale)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindow());
    // Labels and the chart only: nothing to click, type or choose.
    const auto widgets = window.findChildren<QWidget*>();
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
    MainWindow minimised(application);
    minimised.Show(ShowCommand::Minimized);
    EXPECT_TRUE(minimised.windowState().testFlag(Qt::WindowMinimized));
    MainWindow maximised(application);
    maximised.Show(ShowCommand::Maximized);
    EXPECT_TRUE(maximised.windowState().testFlag(Qt::WindowMaximized));
}

// The labels after a successful cycle, during one, after an error, and in standby; every text
// the window shows is on a label (nothing hidden in a tooltip).
TEST_F(MainWindowTest, ShowsTheStateTheErrorTheLastSuccessfulCycleAndTheNextOne) {
    MainWindow window(application);
    window.Show(ShowCommand::Normal);
    const QDateTime at(QDate(2026, 5, 4), QTime(12, 0, 5));
    SyncState state;
    CycleReport report;
    report.node = "db2:3307";
    report.lines = 12;
    report.headers = 4;
    report.orderLines = 15;
    state.last = SyncState::LastCycle{at, report};
    state.next = at.addSecs(10);

    struct Case {
        SyncState::Phase phase;
        QString error;
        QString holder;
        QString stateText;
        QString errorText;
        QString nextText;
    };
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateText.toStdString());
        state.phase = c.phase;
        state.error = c.error;
        state.errorAt = at.addSecs(2);
        state.holder = c.holder;
        window.ShowState(state);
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
    }
    EXPECT_EQ(window.windowTitle(), "Form1");
}

// The last cycle's rows, table by table: what the copies kept, deleted and inserted, what the
// merges added and changed; a dash where a table has no such figure.
TEST_F(MainWindowTest, ShowsTheLastCyclesRowsTableByTable) {
    MainWindow window(application);
    SyncState state;
    for (int t = 0; t < MainWindow::kTables; ++t)
        EXPECT_EQ(window.TableRowTexts(t).mid(1), QStringList({"", "", "", ""})) << t;

    CycleReport report;
    report.lines = 12;
    report.headers = 4;
    report.snapshot = {10, 3, 2, false};
    report.staging = {3, 1, 1, true};
    report.articles = 2;
    report.descriptions = 5;
    report.orders = 1;
    report.orderLines = 2;
    state.last = SyncState::LastCycle{QDateTime::currentDateTime(), report};
    window.ShowState(state);
    EXPECT_EQ(window.TableRowTexts(0), QStringList({"pedidospendientes", "10", "3", "2", "–"}));
    EXPECT_EQ(window.TableRowTexts(1), QStringList({"pedidostmp (rewritten)", "3", "1", "1", "–"}));
    EXPECT_EQ(window.TableRowTexts(2), QStringList({"articulos", "–", "–", "2", "5"}));
    EXPECT_EQ(window.TableRowTexts(3), QStringList({"pedidos", "–", "–", "1", "–"}));
    EXPECT_EQ(window.TableRowTexts(4), QStringList({"lineaspedidos", "–", "–", "2", "–"}));

    // No header read: the staging table was not touched.
    state.last->report.headers = 0;
    window.ShowState(state);
    EXPECT_EQ(window.TableRowTexts(1), QStringList({"pedidostmp", "–", "–", "–", "–"}));
}

// Records the order of cycle starts, cycle ends and close events.
class Journal : public QObject {
  public:
    std::vector<std::string> entries;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            entries.push_back("close");
        return false;
    }
};

TEST_F(MainWindowTest, AClosingRequestedDuringACycleWaitsForItAndNoCycleFollows) {
    MainWindow window(application);
    window.Show(ShowCommand::Normal);
    Journal journal;
    window.installEventFilter(&journal);
    Timer timer(application, 1, true, [&] {
        journal.entries.push_back("start");
        if (journal.entries.size() == 1) {
            // The user closes the window while the cycle works: the request waits in the queue.
            QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
        }
        journal.entries.push_back("end");
    });
    QCoreApplication::exec();  // the close ends it
    QEventLoop settle;
    QTimer::singleShot(20, &settle, &QEventLoop::quit);
    settle.exec();

    // Whole cycles, then the close, then nothing.
    const auto& e = journal.entries;
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.back(), "close");
    for (std::size_t i = 0; i + 1 < e.size(); i += 2) {
        EXPECT_EQ(e[i], "start");
        EXPECT_EQ(e[i + 1], "end");
    }
    EXPECT_EQ(e.size() % 2, 1u);
    EXPECT_TRUE(application.Terminated());
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace zv::app
