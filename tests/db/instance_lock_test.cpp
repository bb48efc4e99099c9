// The named lock that keeps a second synchroniser from writing to the same production database,
// between real sessions of the private server.
#include "db/production/instance_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "db/production/mysql_session.h"
#include "tests/db/production_fixture.h"

namespace zv::test {
namespace {

class InstanceLockTest : public ProductionTest {
  protected:
    // Named per process, so that parallel runs do not meet.
    const std::string name = "zv-test-lock." + std::to_string(::getpid());
};

TEST_F(InstanceLockTest, OneSessionHoldsItTheOtherStandsByUntilTheHolderGoes) {
    auto first = ServerConnection();
    auto second = ServerConnection();
    InstanceLock active(*first, name, "first", std::chrono::seconds(30));
    InstanceLock standby(*second, name, "second", std::chrono::seconds(30));

    EXPECT_TRUE(active.Try().held);
    // Asked again every cycle: still held, and held once (one release frees it).
    EXPECT_TRUE(active.Try().held);
    const auto refused = standby.Try();
    EXPECT_FALSE(refused.held);
    EXPECT_EQ("connection " + Scalar("select cast(is_used_lock('" + name + "') as char)"),
              refused.holder);
    EXPECT_EQ(Scalar("select cast(release_lock('" + name + "') as char)"), "0");  // not ours

    // Commits keep it; the end of the session frees it.
    first->Session().Execute("commit");
    EXPECT_FALSE(standby.Try().held);
    first->Close();
    // The server frees the closed session's locks as it winds it up, a moment later.
    for (int i = 0;
         i < 500 && Scalar("select cast(is_used_lock('" + name + "') as char)") != "NULL"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(standby.Try().held);
    // A new session of the first is now the one that stands by; it got no lock by reconnecting.
    EXPECT_FALSE(active.Try().held);
    EXPECT_TRUE(first->Connected());
}

TEST_F(InstanceLockTest, ASessionKilledBetweenCyclesIsOpenedAgainAndTakesTheLockAgain) {
    // A name of its own: the server frees the locks of the test before a moment after it ends.
    const std::string name = this->name + ".killed";
    auto program = ServerConnection();
    InstanceLock lock(*program, name, "program", std::chrono::seconds(30));
    ASSERT_TRUE(lock.Try().held);
    const std::string id = Scalar("select cast(is_used_lock('" + name + "') as char)");
    Run("kill " + id);
    // The server frees a killed session's locks as it winds it up, a moment later.
    for (int i = 0;
         i < 500 && Scalar("select cast(is_used_lock('" + name + "') as char)") != "NULL"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The stale session fails its first statement; the lock opens a new one and takes it there.
    EXPECT_TRUE(lock.Try().held);
    EXPECT_NE(Scalar("select cast(is_used_lock('" + name + "') as char)"), id);
}

}  // namespace
}  // namespace zv::test
