#pragma once

#include <chrono>
#include <span>
#include <string>

#include "db/production/production_rights.h"
#include "db/production/writer_lock.h"

namespace zv {

class ProductionConnection;

// The table a cluster's lease lives in, as a site creates it.
inline constexpr const char* kLeaseTable = "zovudevoziz_lease";
inline constexpr const char* kLeaseTableDdl =
    "CREATE TABLE zovudevoziz_lease (name VARCHAR(64) NOT NULL PRIMARY KEY, holder "
    "VARCHAR(255) NOT NULL, expires DATETIME(6) NOT NULL) ENGINE=InnoDB";

// What the lease's statements need of the account, on the lease table.
std::span<const Need> LeaseNeeds();

// The writer lock of a Galera cluster, where a named lock holds on one node only: a row of the
// table zovudevoziz_lease naming the holder and when its hold expires, written inside the
// cycle's own transaction. The commit makes it hold on every node; of two synchronisers that
// write it at once on two nodes, the cluster lets one commit and rolls the other back. Another
// synchroniser takes the lease over once it has expired.
class Lease final : public WriterLock {
  public:
    // `name` names the lease row; `holder` says who this synchroniser is (host and process);
    // the lease lasts `term` from each cycle that writes.
    Lease(ProductionConnection& connection, std::string name, std::string holder,
          std::chrono::seconds term);
    // A lease this synchroniser holds ends with it, as a named lock ends with its session: a
    // successor (the same service restarted) need not wait for it to run out.
    ~Lease() override;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Only tries the link; Claim decides.
    State Try() override;
    // Takes or renews the lease unless another synchroniser holds it and it has not expired.
    // Throws with what to do when the lease table is missing or may not be written.
    State Claim() override;
    // Sets the expiry afresh from now, so that a long cycle never commits a lease that has
    // already run out.
    void Renew() override;
    // Whether another synchroniser now holds the lease, read once this node has applied what the
    // cluster committed before. Of two that took the lease at once, the one rolled back so learns
    // that it lost.
    State Recheck() override;

  protected:
    std::string Subject() const override { return std::string("lease table ") + kLeaseTable; }
    // The lease table, the rights its statements need, and who holds the lease until when.
    void Look(LockProbe& probe) override;

  private:
    ProductionConnection& connection_;
    std::string name_;
    std::string holder_;
    std::chrono::seconds term_;
    bool leased_ = false;  // written the lease at least once
};

}  // namespace zv
