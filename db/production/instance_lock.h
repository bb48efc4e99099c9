#pragma once

#include <string>

namespace zv {

class ProductionConnection;

// Makes one synchroniser at a time write to a production database; any other stands by.
//
// On a single server it is a named server lock (GET_LOCK), taken before the cycle's
// transaction: the server keeps it for the session that took it, commits included, and drops it
// with the session however that ends.
//
// On a Galera cluster a named lock holds on one node only, so the lock is a lease: a row of the
// table zovudevoziz_lease naming the holder and when its hold expires, written inside the
// cycle's own transaction. The commit makes it hold on every node; of two synchronisers that
// write it at once on two nodes, the cluster lets one commit and rolls the other back. Another
// synchroniser takes the lease over once it has expired.
class InstanceLock {
  public:
    // `name` names the lock and the lease row; `holder` says who this synchroniser is
    // (host and process); the lease lasts `leaseSeconds` from each cycle that writes.
    InstanceLock(ProductionConnection& connection, std::string name, std::string holder,
                 int leaseSeconds);
    // A lease this synchroniser holds ends with it, as a named lock ends with its session: a
    // successor (the same service restarted) need not wait for it to run out.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    struct State {
        bool held = false;
        // Who holds it when another does: "connection 42", or the holder a lease names.
        std::string holder;
    };

    // Before the cycle's transaction. On a single server, takes the lock unless this session
    // holds it already, never waiting for it; on a cluster it holds, and Lease decides. Being
    // the first statement of a cycle on the connection it also tries the link: a session whose
    // server went away since the last cycle is dropped, and the next host tried once.
    State Take();

    // The first statement inside the cycle's transaction, on a cluster only: takes or renews the
    // lease unless another synchroniser holds it and it has not expired. Throws with what to do
    // when the lease table is missing or may not be written.
    State Claim();
    // The last statement before the commit, on a cluster only: the lease runs from now, so
    // that a long cycle never commits one that has already run out.
    void Renew();

    // After the cluster rolled a cycle back for another transaction, on a cluster only: whether
    // another synchroniser now holds the lease, read once this node has applied what the
    // cluster committed before. Of two that took the lease at once, the one rolled back so
    // learns that it lost.
    State Recheck();

    const std::string& Name() const { return name_; }

  private:
    State Ask();

    ProductionConnection& connection_;
    std::string name_;
    std::string holder_;
    int leaseSeconds_;
    bool leased_ = false;  // written the lease at least once
};

// The table a cluster's lease lives in, as a site creates it.
inline constexpr const char* kLeaseTable = "zovudevoziz_lease";
inline constexpr const char* kLeaseTableDdl =
    "CREATE TABLE zovudevoziz_lease (name VARCHAR(64) NOT NULL PRIMARY KEY, holder "
    "VARCHAR(255) NOT NULL, expires DATETIME(6) NOT NULL) ENGINE=InnoDB";

}  // namespace zv
