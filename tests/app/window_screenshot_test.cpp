// The window as an operator sees it after a few cycles that changed something, on the display
// there is (xvfb-run's X server under scripts/test): grabbed, saved under the build tree as
// screenshots/main_window.png, and checked to show what the cycles did.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <iostream>
#include <set>

#include "app/application.h"
#include "app/cycle_listener.h"
#include "app/main_window.h"
#include "app/synchroniser.h"
#include "platform/code_page.h"
#include "platform/service_notifier.h"
#include "tests/app/qt_print.h"
#include "tests/app/scripted_box.h"
#include "tests/e2e/sync_fixture.h"
#include "tests/support/servers.h"

namespace zv::app {
namespace {

// Changes the ERP after each cycle, as the day's orders would.
class Changes : public CycleListener {
  public:
    explicit Changes(zv::test::ErpSchema& erp) : erp_(erp) {}

    void CycleEnded(const std::optional<CycleReport>& report, int) override {
        ++ended;
        failed += report ? 0 : 1;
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
    int failed = 0;

  private:
    zv::test::ErpSchema& erp_;
};

class WindowScreenshotTest : public zv::test::SyncTest {
  protected:
    Settings OnServers() const {
        Settings s;
        s.configFile = (dir / "config.ini").string();
        s.interval = 50;
        s.mysqlLibrary = zv::test::ServerSetting("ZV_MYSQL_LIBRARY");
        s.mysqlPort = static_cast<unsigned>(std::stoul(zv::test::ServerSetting("ZV_MYSQL_PORT")));
        s.window = true;
        return s;
    }

    CodePage ansi{"CP1252"};
    ServiceNotifier notifier;
    test::ScriptedBox box;
    Application application{"zovudevoziz", box, notifier};
};

// Runs the event loop until `done` holds or a minute passed.
bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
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
    Synchroniser synchroniser(application, ansi, OnServers(), &changes);
    ASSERT_NE(synchroniser.Window(), nullptr);
    synchroniser.Show(ShowCommand::Normal);
    ASSERT_TRUE(RunUntil([&] { return changes.ended >= 5; }));
    synchroniser.CycleTimer().Enabled(false);
    EXPECT_EQ(changes.failed, 0);
    EXPECT_TRUE(box.texts.empty()) << box.texts.front().toStdString();

    MainWindow& window = *synchroniser.Window();
    ASSERT_TRUE(RunUntil([&] { return window.isVisible(); }));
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

}  // namespace
}  // namespace zv::app
