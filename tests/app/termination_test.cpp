#include "platform/termination.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <thread>

#include "platform/error.h"

namespace zv {
namespace {

void Ignore(int) {}

TEST(TerminationSignals, TurnsStopSignalsIntoAReadablePipe) {
    TerminationSignals signals;
    EXPECT_FALSE(signals.Drain());
    for (int signal : {SIGTERM, SIGINT, SIGTERM})
        ASSERT_EQ(::raise(signal), 0);
    pollfd readable{signals.ReadFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 0), 1);
    EXPECT_TRUE(signals.Drain());
    EXPECT_FALSE(signals.Drain());
    EXPECT_THROW(TerminationSignals(), Error);
}

// The wait a loop without Qt sleeps in between cycles, and a stop asked for from inside the
// program (a Windows service's stop takes this path).
TEST(TerminationSignals, AWaitEndsAtASignalOrARequestAndLeavesItPending) {
    TerminationSignals signals;
    EXPECT_FALSE(signals.Wait(std::chrono::milliseconds(0)));
    EXPECT_FALSE(signals.Wait(std::chrono::milliseconds(20)));
    signals.Request();
    EXPECT_TRUE(signals.Wait(std::chrono::hours(1)));
    EXPECT_TRUE(signals.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(signals.Drain());
    EXPECT_FALSE(signals.Wait(std::chrono::milliseconds(0)));
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(signals.Wait(std::chrono::milliseconds::max()));
    EXPECT_TRUE(signals.Drain());
    // A wake from another thread ends the wait but asks for no stop.
    std::thread waker([&signals] { signals.EndWait(); });
    EXPECT_TRUE(signals.Wait(std::chrono::hours(1)));
    waker.join();
    EXPECT_FALSE(signals.Drain());
    EXPECT_FALSE(signals.Wait(std::chrono::milliseconds(0)));
}

TEST(TerminationSignals, PutsThePreviousHandlersBack) {
    struct sigaction mine {};
    mine.sa_handler = Ignore;
    struct sigaction saved[2];
    ASSERT_EQ(::sigaction(SIGTERM, &mine, &saved[0]), 0);
    ASSERT_EQ(::sigaction(SIGINT, &mine, &saved[1]), 0);
    { TerminationSignals signals; }
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &Ignore);
    }
    // And another may be made once the first is gone.
    EXPECT_NO_THROW(TerminationSignals());
    ::sigaction(SIGTERM, &saved[0], nullptr);
    ::sigaction(SIGINT, &saved[1], nullptr);
}

TEST(TerminationSignals, CanLeaveStopSignalsIgnored) {
    struct sigaction saved[2];
    ::sigaction(SIGTERM, nullptr, &saved[0]);
    ::sigaction(SIGINT, nullptr, &saved[1]);
    {
        TerminationSignals signals;
        signals.IgnoreWhenGone();
    }
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
    }
    ::sigaction(SIGTERM, &saved[0], nullptr);
    ::sigaction(SIGINT, &saved[1], nullptr);
}

}  // namespace
}  // namespace zv
