// The window's program without servers: an error box never stops the cycles, and errors that
// come while it is up open no further box.
#include "app/desktop/desktop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>

#include "app/setup/options.h"
#include "db/production/production_connection.h"
#include "platform/code_page.h"
#include "tests/support/temp_dir.h"

namespace zv::app {
namespace {

struct Ends : CycleListener {
    int ended = 0;
    void CycleEnded(const CycleEnd& /*end*/) override { ++ended; }
};

// Runs the event loop until `done` holds or half a minute passed.
bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

TEST(DesktopTest, CyclesGoOnWhileAnErrorBoxIsUpAndErrorsMeanwhileOpenNoFurtherBox) {
    const zv::test::TempDir dir("zv-desktop");
    Options options;
    // No config.ini: the configuration step fails, and so does every cycle after it.
    options.settings.configFile = (dir / "missing.ini").string();
    options.settings.interval = std::chrono::milliseconds(10);
    options.settings.mysqlLibrary = DefaultLibraryLocation();
    const CodePage ansi("CP1252");
    Ends ends;
    std::vector<std::string> boxes;
    int open = 0;
    int deepest = 0;
    bool wentOn = false;
    Desktop desktop(options, ansi, "zovu",
                    [&](const std::string&, const std::string& text, QWidget*) {
                        boxes.push_back(text);
                        deepest = std::max(deepest, ++open);
                        // The user leaves the first box up until cycles have ended meanwhile.
                        const int before = ends.ended;
                        if (boxes.size() == 1)
                            wentOn = RunUntil([&] { return ends.ended >= before + 3; });
                        --open;
                    });
    desktop.Listen(ends);

    ASSERT_TRUE(RunUntil([&] { return boxes.size() >= 2; }));
    EXPECT_TRUE(wentOn) << ends.ended << " cycles ended";
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(boxes.front(), "The specified file was not found.");
    // Every failed cycle while the first box was up went to the window only.
    EXPECT_GE(ends.ended, 3);
    EXPECT_LT(static_cast<int>(boxes.size()), ends.ended);
    EXPECT_EQ(desktop.State().phase, SyncState::Phase::Retrying);
    desktop.RequestClose();
    ASSERT_TRUE(RunUntil([&] { return !desktop.CycleRunning(); }));
}

}  // namespace
}  // namespace zv::app
