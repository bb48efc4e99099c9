// A line a site's cluster refuses for its content is found by trials inside the cycle's
// transaction, which holds the lease, and held back; the rest commits on every node as it does
// on a standalone server.
#include <gtest/gtest.h>

#include <string>

#include "tests/galera/galera_fixture.h"

namespace zv::test {
namespace {

class HeldBackOnClusterTest : public GaleraTest {
  protected:
    void TearDown() override {
        if (narrowed_) {
            Production(kWide);
            OnNode(1, kWide);
        }
        GaleraTest::TearDown();
    }

    // lineaspedidos.cantidad as a site may have it, on both sides.
    void NarrowQuantity() {
        narrowed_ = true;
        Production(kNarrow);
        OnNode(1, kNarrow);
        Settle();
    }

  private:
    static constexpr const char* kNarrow =
        "ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL";
    static constexpr const char* kWide = "ALTER TABLE lineaspedidos MODIFY cantidad DOUBLE NULL";
    bool narrowed_ = false;
};

TEST_F(HeldBackOnClusterTest, ARefusedLineIsHeldBackAndTheRestCommitsOnEveryNode) {
    SeedOrderBook();
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 3, 30, 'TUE-M8', 123456.5, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 3, '')");
    NarrowQuantity();

    const Tables expected = ReferenceCycle();
    ASSERT_EQ(expected.at("lineaspedidos").size(), 3u);
    ASSERT_EQ(expected.at("pedidospendientes").size(), 3u);

    const auto run = ClusterCycle();
    const std::string line = CycleLine(run.err, 1);
    EXPECT_TRUE(Wrote(line)) << run.err;
    EXPECT_NE(line.find("4 pending lines"), std::string::npos) << line;
    ExpectClusterTables(expected);
    EXPECT_EQ(QueryNode(3, "select count(*) from lineaspedidos where idp = 1001 and id = 3"),
              std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace zv::test
