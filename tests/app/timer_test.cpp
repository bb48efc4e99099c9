#include "app/timer.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "platform/error.h"
#include "platform/service_notifier.h"
#include "tests/app/qt_print.h"
#include "tests/app/scripted_box.h"

namespace zv::app {
namespace {

using test::ProcessUntil;
using test::ScriptedBox;

// A short interval, so that many ticks come while a box is open.
constexpr int kFast = 1;

class TimerTest : public ::testing::Test {
  protected:
    // An error box opened outside the timer's handler, as the creation handler's is.
    void FailOutsideTheTimer(const char* message) {
        application.Handle([&] { throw Error(message); });
    }
    // Lets stray ticks or deliveries show up before the test looks.
    static void Settle() {
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
    }

    ServiceNotifier notifier;
    ScriptedBox box;
    Application application{"zovu", box, notifier};
};

TEST_F(TimerTest, ATickWhileABoxIsOpenIsHeldAndDeliveredOnceAfterIt) {
    int calls = 0;
    bool ranInsideABox = false;
    Timer timer(application, kFast, true, nullptr);
    timer.OnTimer([&] {
        ++calls;
        ranInsideABox = ranInsideABox || box.open > 0;
        timer.Enabled(false);  // so that any further delivery would show
    });
    // Many ticks fall due while the box is open.
    box.closeWhen = [&] { return timer.TickHeld() && box.polls > 20; };

    FailOutsideTheTimer("The specified file was not found");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(timer.TickHeld());
    ASSERT_TRUE(ProcessUntil([&] { return calls >= 1; }));
    Settle();

    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ranInsideABox);
    EXPECT_EQ(box.texts, std::vector<QString>{"The specified file was not found."});
    EXPECT_EQ(box.title, "zovu");
    EXPECT_EQ(application.ErrorsShown(), 1);
}

TEST_F(TimerTest, CyclesThatKeepFailingNeverOpenABoxInsideABox) {
    int calls = 0;
    bool ranInsideABox = false;
    Timer timer(application, kFast, true, nullptr);
    timer.OnTimer([&] {
        ranInsideABox = ranInsideABox || box.open > 0;
        if (++calls == 4)
            timer.Enabled(false);
        throw Error("ERP unreachable");
    });
    // Each box stays open for many intervals.
    box.closeWhen = [&] { return box.polls > 20; };

    ASSERT_TRUE(ProcessUntil([&] { return box.texts.size() >= 4 && box.open == 0; }));
    Settle();

    EXPECT_EQ(box.deepest, 1);
    EXPECT_FALSE(ranInsideABox);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(box.texts.back(), "ERP unreachable.");
}

TEST_F(TimerTest, SwitchingOffDropsAHeldTickAndTheSameValueChangesNothing) {
    int calls = 0;
    Timer timer(application, kFast, true, [&] { ++calls; });
    box.closeWhen = [&] {
        if (!timer.TickHeld())
            return false;
        timer.Enabled(true);  // already on: the held tick stays
        EXPECT_TRUE(timer.TickHeld());
        timer.Enabled(false);
        EXPECT_FALSE(timer.TickHeld());
        return true;
    };
    FailOutsideTheTimer("fails");
    Settle();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(timer.Enabled());
}

TEST_F(TimerTest, NoTickWithoutAHandlerOrAnIntervalOrAfterTheCloseRequest) {
    int calls = 0;
    Timer noInterval(application, 0, true, [&] { ++calls; });
    Timer disabled(application, kFast, false, [&] { ++calls; });
    Timer noHandler(application, kFast, true, nullptr);
    int counted = 0;
    Timer counting(application, kFast, true, nullptr);
    counting.OnTimer([&] {
        if (++counted == 20)
            application.Terminate();
    });
    QCoreApplication::exec();  // ends with Terminate
    Settle();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(counted, 20);
    EXPECT_TRUE(application.Terminated());
}

}  // namespace
}  // namespace zv::app
