// The Qt window's front end with a fake synchroniser: an error box never stops the cycles,
// errors that come while it is up open no further box, and the window comes after the box of
// the configuration step's error.
#include "app/desktop/qt_front_end.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>

#include "app/run/cycle_runner.h"
#include "app/run/record_log.h"
#include "app/run/run.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "platform/termination.h"
#include "tests/support/temp_dir.h"

namespace zv::app {
namespace {

// Its configuration step fails as a missing config.ini does, and so does every cycle.
class FailingRunner : public CycleRunner {
  public:
    void Configure() override { throw std::runtime_error("The specified file was not found"); }
    CycleOutcome Run(const Cycle::Progress& /*progress*/) override {
        ++ran;
        throw std::runtime_error("no connection");
    }
    void FailOver() override {}

    std::atomic<int> ran{0};
};

// Runs the event loop until `done` holds or half a minute passed.
bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

bool WindowShown() {
    const auto widgets = QApplication::topLevelWidgets();
    return std::ranges::any_of(
        widgets, [](const QWidget* w) { return w->windowTitle() == "Form1" && w->isVisible(); });
}

TEST(QtFrontEndTest, CyclesGoOnWhileAnErrorBoxIsUpAndErrorsMeanwhileOpenNoFurtherBox) {
    const zv::test::TempDir dir("zv-qt-front-end");
    Options options;
    options.settings.interval = std::chrono::milliseconds(10);
    options.cycles = 8;
    FailingRunner runner;
    TerminationSignals stopSignals;
    const RecordLog log("zovu", dir / "zovu.log");
    std::vector<std::string> boxes;
    int open = 0;
    int deepest = 0;
    bool wentOn = false;
    bool windowBeforeFirstBox = true;
    QtFrontEnd front(log, ShowCommand::Normal, stopSignals,
                     [&](const std::string&, const std::string& text, QWidget* owner) {
                         boxes.push_back(text);
                         deepest = std::max(deepest, ++open);
                         // The user leaves the first box up until cycles have ended meanwhile.
                         if (boxes.size() == 1) {
                             windowBeforeFirstBox = WindowShown() || owner != nullptr;
                             const int before = runner.ran;
                             wentOn = RunUntil([&] { return runner.ran >= before + 3; });
                         }
                         --open;
                     });

    EXPECT_EQ(RunSynchroniser(options, log, runner, front), Code(ExitStatus::ErrorReported));
    EXPECT_TRUE(wentOn) << runner.ran << " cycles ran";
    EXPECT_FALSE(windowBeforeFirstBox);
    EXPECT_TRUE(WindowShown());
    EXPECT_EQ(deepest, 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "The specified file was not found.");
    // Every failed cycle while the first box was up went to the window only.
    EXPECT_LT(static_cast<int>(boxes.size()), runner.ran + 1);
    // Every error, boxed or not, is in the log.
    std::ifstream file(dir / "zovu.log");
    const std::string logged((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(logged.find("zovu: The specified file was not found."), std::string::npos) << logged;
    EXPECT_GE(static_cast<int>(std::count(logged.begin(), logged.end(), '\n')), runner.ran + 1)
        << logged;
}

}  // namespace
}  // namespace zv::app
