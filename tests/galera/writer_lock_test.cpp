// The writer lock on the Galera cluster and beside the standalone server of the private servers:
// a lease on a cluster, renewed at the end of the cycle's transaction and seen by a second
// synchroniser on another node; and a host list that mixes the two kinds of server refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>

#include "db/production/instance_lock.h"
#include "db/production/production_transaction.h"
#include "platform/error.h"
#include "tests/db/production_fixture.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv::test {
namespace {

std::string Standalone() {
    return ServerSetting("ZV_MYSQL_HOST") + ":" + ServerSetting("ZV_MYSQL_PORT");
}

std::string Node(int n) {
    const std::string port = "ZV_GALERA_PORT_" + std::to_string(n);
    return "127.0.0.1:" + ServerSetting(port.c_str());
}

// A connection to `hosts` as an account that both kinds of server know.
std::unique_ptr<ProductionConnection> Connection(const std::string& hosts) {
    auto connection = ServerConnection(ServerSetting("ZV_GALERA_PASSWORD"));
    connection->Hosts(hosts);
    connection->User(ServerSetting("ZV_GALERA_USER"));
    return connection;
}

class WriterLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The same account on both kinds of server.
        for (ProductionConnection* server : {standalone.get(), cluster.get()}) {
            RunStatement(*server, "create user if not exists '" + user + "'@'%' identified by '" +
                                      ServerSetting("ZV_GALERA_PASSWORD") + "'");
            RunStatement(*server, "grant select on manufab.* to '" + user + "'@'%'");
        }
    }
    void TearDown() override {
        for (ProductionConnection* server : {standalone.get(), cluster.get()})
            RunStatement(*server, "drop user if exists '" + user + "'@'%'");
        RunStatement(*cluster,
                     std::string("delete from zovudevoziz_lease where name = '") + name + "'");
    }

    std::unique_ptr<ProductionConnection> Mixed(const std::string& hosts) {
        auto connection = Connection(hosts);
        connection->User(user);
        return connection;
    }
    std::string Expiry(ProductionConnection& connection) {
        return FirstColumn(connection, std::string("select cast(expires as char) from "
                                                   "zovudevoziz_lease where name = '") +
                                           name + "'")
            .at(0);
    }

    const std::string user = "zvmix" + std::to_string(::getpid());
    const std::string name = "zv-test-lease." + std::to_string(::getpid());
    std::unique_ptr<ProductionConnection> standalone = ServerConnection();
    std::unique_ptr<ProductionConnection> cluster = Connection(Node(3));
};

struct MixCase {
    const char* name;
    bool clusterFirst;
    friend void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }
};

class MixedHostsTest : public WriterLockTest, public ::testing::WithParamInterface<MixCase> {};

// The kind of lock follows the first server; a server of the other kind later is refused with
// what to change, and never silently changes the lock.
TEST_P(MixedHostsTest, AServerOfTheOtherKindIsRefusedWithWhatToChange) {
    const bool clusterFirst = GetParam().clusterFirst;
    auto connection =
        Mixed(clusterFirst ? Node(3) + "," + Standalone() : Standalone() + "," + Node(3));
    InstanceLock lock(*connection, name, "mixed", std::chrono::seconds(30));
    connection->Open();
    EXPECT_EQ(connection->Cluster(), clusterFirst);

    connection->Failover();
    EXPECT_EQ(ThrownText<Error>([&] { lock.Try(); }),
              "The production hosts mix Galera cluster nodes (" + Node(3) +
                  ") and standalone servers (" + Standalone() +
                  "); list the nodes of one cluster or one server");
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(connection->Cluster(), clusterFirst);
}

INSTANTIATE_TEST_SUITE_P(Galera, MixedHostsTest,
                         ::testing::Values(MixCase{"ClusterFirst", true},
                                           MixCase{"StandaloneFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One synchroniser's lease, renewed as the last statement of its cycle, keeps a second one on
// another node standing by until the first ends it.
TEST_F(WriterLockTest, ALeaseRenewedAtTheEndOfTheCycleHoldsOnEveryNodeUntilItsHolderEnds) {
    auto first = Connection(Node(1));
    auto second = Connection(Node(2));
    auto active = std::make_unique<InstanceLock>(*first, name, "first", std::chrono::seconds(30));
    InstanceLock standby(*second, name, "second", std::chrono::seconds(30));

    ASSERT_TRUE(active->Try().held);
    {
        ProductionTransaction transaction(*first);
        ASSERT_TRUE(active->Claim().held);
        const std::string claimed = Expiry(*first);
        active->Renew();
        // From the end of the cycle, not its start.
        EXPECT_GT(Expiry(*first), claimed);
        transaction.Commit();
    }

    RunStatement(*second, "set session wsrep_sync_wait = 1");
    EXPECT_TRUE(standby.Try().held);  // a lease is decided inside the transaction
    {
        ProductionTransaction transaction(*second);
        const auto refused = standby.Claim();
        EXPECT_FALSE(refused.held);
        EXPECT_EQ(refused.holder, "first");
    }
    const LockProbe probe = standby.Probe();
    EXPECT_TRUE(probe.passed) << probe.text;
    EXPECT_EQ(probe.subject, "lease table zovudevoziz_lease");
    EXPECT_TRUE(probe.text.starts_with("SELECT, INSERT and UPDATE; held by first until "))
        << probe.text;

    active.reset();  // ends its lease
    ProductionTransaction transaction(*second);
    EXPECT_TRUE(standby.Claim().held);
    standby.Renew();
    transaction.Commit();
}

}  // namespace
}  // namespace zv::test
