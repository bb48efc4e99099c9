#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/sync_fixture.h"

namespace zv::test {

// scripts/servers with `args` on the test run's servers; fails the test when it fails.
void ServersCommand(const std::vector<std::string>& args);
// A server of the pair killed with SIGKILL, as a crash would: "mariadb" or "erp".
void KillServer(const std::string& server);
// Starts again whatever server is dead, on its own port with its data and settings.
void ReviveServers();

// A server of the test run stopped with SIGSTOP ("mariadb", "postgres", "tds", "galeraN"), as
// a hung machine would be: the kernel still accepts connections, nothing answers them. It goes
// on when the guard goes, however the test ends.
class FrozenServer {
  public:
    explicit FrozenServer(std::string name);
    ~FrozenServer();
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;
    void Thaw();

  private:
    std::string name_;
    bool frozen_ = false;
};

// A trigger named `lock` on `table`: each insert made once the table holds `rows` rows waits
// for the named lock `lock`, which a test holds.
std::string HoldTrigger(const std::string& lock, const std::string& table, int rows);
// Waits, at most a minute, until a statement on the server waits for a named lock; false when
// none ever did.
bool WaitForHeldStatement(ProductionConnection& server);

// The end-to-end fixture with faults made on purpose: a server killed mid-cycle and started
// again, or an insert held at a chosen row until the server dies.
class FaultTest : public SyncTest {
  protected:
    using Tables = std::map<std::string, std::vector<std::string>>;

    void SetUp() override;
    void TearDown() override;

    // Every production table, whole.
    Tables AllTables();
    // The production tables copied aside, and put back later.
    void SaveProduction();
    void RestoreProduction();

    // Each insert into `table` made once it holds `rows` rows waits for a lock that the test
    // holds; the program stands still there until the server dies under it.
    void HoldInsertsInto(const std::string& table, int rows);
    // Returns once a statement waits for that lock.
    void WaitUntilHeld();
    void DropHold();

    // The seed order book with a third pending line on order 1001 (so four in all) and an
    // article, CLA-20, that no order names yet.
    void FirstOrderBook();
    // What changes in the ERP before a second cycle, so that every step of it has work: a new
    // article, a new order with lines, a changed description, quantity and header, a line
    // served.
    void ChangeOrderBook();
};

}  // namespace zv::test
