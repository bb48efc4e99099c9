// The window as an operator sees it after a few cycles that changed something, on the display
// there is (xvfb-run's X server under scripts/test): grabbed, saved under the build tree as
// screenshots/main_window.png, and checked to show what the cycles did.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <iostream>
#include <set>

#include <QTimer>

#include <QApplication>
#include <atomic>

#include "app/desktop/main_window.h"
#include "app/desktop/qt_front_end.h"
#include "app/run/record_log.h"
#include "app/run/run.h"
#include "app/run/synchroniser.h"
#include "app/setup/options.h"
#include "platform/code_page.h"
#include "platform/termination.h"
#include "tests/app/qt_print.h"
#include "tests/e2e/sync_fixture.h"
#include "tests/support/servers.h"

namespace zv::app {
namespace {

// The real synchroniser, watched: whether a cycle runs, how the last ended, and a hook after
// each cycle (on the worker).
class WatchedRunner : public CycleRunner {
  public:
    WatchedRunner(const Settings& settings, const CodePage& ansi)
        : real_(settings, ansi, [](const std::string&) {}) {}

    void Configure() override { real_.Configure(); }
    CycleOutcome Run(const Cycle::Progress& progress) override {
        running = true;
        CycleOutcome outcome = real_.Run(progress);
        running = false;
        failed += outcome.failure ? 1 : 0;
        orderLines = outcome.report.orderLines;
        if (after)
            after();
        return outcome;
    }
    void FailOver() override { real_.FailOver(); }

    std::function<void()> after;
    std::atomic<bool> running{false};
    std::atomic<int> failed{0};
    std::atomic<long long> orderLines{-1};

  private:
    Synchroniser real_;
};

// Changes the ERP after each cycle, as the day's orders would.
class Changes {
  public:
    explicit Changes(zv::test::ErpSchema& erp) : erp_(erp) {}

    void CycleEnded() {
        ++ended;
        switch (ended) {
            case 1:  // a quantity changes
                erp_.Run("UPDATE ComPedCli SET cantidad = 700 WHERE codped = 1001 AND linped = 1");
                break;
            case 2:  // a new order, for an article production does not know yet
                erp_.Run(
                    "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 1003, '2026-12-03', "
                    "'2026-12-22', 'Hierros Ebro', 'Ronda 3', '50001', 'Zaragoza', '50', '')");
                erp_.Run(
                    "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1003, 1, 10, 'ARA-08', "
                    "40, 0, 0)");
                erp_.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1003, 1, '')");
                break;
            case 3:  // an article renamed
                erp_.Run(
                    "UPDATE articulos SET desart = 'Tornillo M8 zincado' WHERE codart = "
                    "'TOR-M8'");
                break;
            case 4:  // an order served in full
                erp_.Run("UPDATE ComPedCli SET servidos = cantidad WHERE codped = 1002");
                break;
            default:
                break;
        }
    }

    int ended = 0;

  private:
    zv::test::ErpSchema& erp_;
};

class WindowScreenshotTest : public zv::test::SyncTest {
  protected:
    Options OnServers() const {
        Options o;
        Settings& s = o.settings;
        s.configFile = (dir / "config.ini").string();
        s.interval = std::chrono::milliseconds(50);
        s.mysqlLibrary = zv::test::ServerSetting("ZV_MYSQL_LIBRARY");
        s.mysqlPort = static_cast<unsigned>(std::stoul(zv::test::ServerSetting("ZV_MYSQL_PORT")));
        return o;
    }
    QtFrontEnd::Box Box() {
        return [this](const std::string&, const std::string& text, QWidget*) {
            shown.push_back(text);
        };
    }

    CodePage ansi{"CP1252"};
    std::vector<std::string> shown;
    TerminationSignals stopSignals;
    const RecordLog log{"zovudevoziz"};
};

// Form1, once made.
MainWindow* Form1() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    }
    return nullptr;
}

// How many pixels of the image have this colour.
int Pixels(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return count;
}

TEST_F(WindowScreenshotTest, AfterCyclesWithChangesShowsThemAtAGlance) {
    SeedOrderBook();
    Changes changes(erp);
    Options options = OnServers();
    options.cycles = 5;
    WatchedRunner runner(options.settings, ansi);
    runner.after = [&] { changes.CycleEnded(); };
    QtFrontEnd front(log, ShowCommand::Normal, stopSignals, Box());
    EXPECT_EQ(RunSynchroniser(options, log, runner, front), 0);
    EXPECT_EQ(changes.ended, 5);
    EXPECT_EQ(runner.failed, 0);
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_NE(Form1(), nullptr);
    MainWindow& window = *Form1();
    ASSERT_TRUE(window.isVisible());
    // The last cycle: order 1002 served, so its line and its header left the snapshot and the
    // staging table; nothing new for the merges.
    EXPECT_EQ(window.StateText(), "waiting");
    EXPECT_EQ(window.ErrorText(), "none");
    EXPECT_EQ(window.ServerText(),
              QString::fromStdString(zv::test::ServerSetting("ZV_MYSQL_HOST") + ":" +
                                     zv::test::ServerSetting("ZV_MYSQL_PORT")));
    EXPECT_EQ(window.TableRowTexts(0), QStringList({"pedidospendientes", "3", "1", "0", "–"}));
    EXPECT_EQ(window.TableRowTexts(1), QStringList({"pedidostmp", "2", "1", "0", "–"}));
    EXPECT_EQ(window.TableRowTexts(2), QStringList({"articulos", "–", "–", "0", "0"}));
    EXPECT_EQ(window.TableRowTexts(3), QStringList({"pedidos", "–", "–", "0", "–"}));
    EXPECT_EQ(window.TableRowTexts(4), QStringList({"lineaspedidos", "–", "–", "0", "–"}));

    const QPixmap shot = window.grab();
    const QString folder = QString::fromStdString(zv::test::BinaryDir() + "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/main_window.png";
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::cout << "screenshot (" << QGuiApplication::platformName().toStdString()
              << "): " << path.toStdString() << "\n";

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatio());
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    // Text, the band, the bars: far from a blank window.
    EXPECT_GT(colours.size(), 20u);
    EXPECT_GT(Pixels(image, qRgb(0x2e, 0x7d, 0x32)), 2000);  // the band, waiting
    EXPECT_GT(Pixels(image, qRgb(0x1f, 0x5f, 0xbf)), 20);    // the cycle time bars
    EXPECT_GT(Pixels(image, qRgb(0x2e, 0x8b, 0x3e)), 20);    // the rows written bars
    EXPECT_EQ(Pixels(image, qRgb(0xd0, 0x21, 0x21)), 0);     // no failed cycle
}

// The cycle runs beside the window: while a long one works, the window answers events, shows
// the step, and takes a close, which ends the program once the cycle has committed.
TEST_F(WindowScreenshotTest, AnswersWhileALongCycleRunsAndClosesWhenItEnds) {
    erp.Run(
        "INSERT INTO articulos SELECT 'E1', 'ART-' || a, 'Artículo ' || a "
        "FROM generate_series(1, 300) a");
    erp.Run(
        "INSERT INTO cabpedcli SELECT 'E1', 'A', 2026, o, timestamp '2026-11-01 08:30', "
        "timestamp '2026-12-20', 'Cliente ' || o, 'Calle Mayor ' || o, '46000', 'Paterna', "
        "'46', '' FROM generate_series(1, 10000) o");
    erp.Run(
        "INSERT INTO ComPedCli SELECT 'E1', 'A', 2026, o, l, l * 10, "
        "'ART-' || ((o * 5 + l) % 300 + 1), 10 + l, 0, 0 "
        "FROM generate_series(1, 10000) o, generate_series(1, 5) l");
    erp.Run(
        "INSERT INTO LinPedCli SELECT 'E1', 'A', 2026, o, l, '' "
        "FROM generate_series(1, 10000) o, generate_series(1, 5) l");

    Options options = OnServers();
    options.settings.interval = std::chrono::milliseconds(10);
    options.cycles = 2;  // ends the test, should the close never come
    WatchedRunner runner(options.settings, ansi);
    QtFrontEnd front(log, ShowCommand::Normal, stopSignals, Box());
    struct Seen {
        bool asked = false;
        bool answered = false;  // a queued call ran while the cycle ran
        QString step;           // the band during the cycle
        QString closing;        // the band once the close was asked for
    } seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MainWindow* window = Form1();
        if (seen.asked || !runner.running || window == nullptr ||
            !window->StateText().startsWith("running a cycle: "))
            return;
        seen.asked = true;
        QMetaObject::invokeMethod(
            window,
            [&, window] {
                seen.answered = runner.running;
                seen.step = window->StateText();
                window->close();
                seen.closing = window->StateText();
            },
            Qt::QueuedConnection);
    });
    poll.start(1);
    EXPECT_EQ(RunSynchroniser(options, log, runner, front), 0);

    EXPECT_TRUE(seen.answered);
    EXPECT_TRUE(seen.step.startsWith("running a cycle: ")) << seen.step.toStdString();
    EXPECT_EQ(seen.closing, "closing when this cycle ends");
    EXPECT_FALSE(runner.running);
    EXPECT_TRUE(shown.empty()) << shown.front();
    // The cycle was not cut short by the close: it committed, and none followed.
    EXPECT_EQ(Query("select count(*) from lineaspedidos"), std::vector<std::string>{"50000"});
    EXPECT_EQ(runner.orderLines, 50000);
}

}  // namespace
}  // namespace zv::app
