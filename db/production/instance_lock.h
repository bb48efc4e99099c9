#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "db/production/writer_lock.h"

namespace zv {

class ProductionConnection;

// Makes one synchroniser at a time write to a production database; any other stands by. The
// lock is a named server lock on a single server and a lease on a Galera cluster (NamedLock,
// Lease); which one is chosen once, from what the connection's first server says, and kept:
// a connection never mixes the two kinds of server. The caller uses either the same way.
class InstanceLock {
  public:
    using State = LockState;

    // `name` names the lock and the lease row; `holder` says who this synchroniser is
    // (host and process); a lease lasts `leaseTerm` from each cycle that writes.
    InstanceLock(ProductionConnection& connection, std::string name, std::string holder,
                 std::chrono::seconds leaseTerm);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Before the cycle's transaction, never waiting. Being the first statement of a cycle on
    // the connection it also tries the link: a session whose server went away since the last
    // cycle is dropped, and the next host tried once.
    State Try();
    // The first statement inside the cycle's transaction; throws with what to do when a lease
    // table is missing or may not be written.
    State Claim();
    // The last statement inside the cycle's transaction before its commit.
    void Renew();
    // After the cluster rolled a cycle back for another transaction: whether another
    // synchroniser now holds the lock. Of two that took it at once, the one rolled back so learns
    // that it lost.
    State Recheck();
    // A look at the lock for a site check; a failure to look is what it found. Throws only when
    // the connection cannot be opened.
    LockProbe Probe();

    const std::string& Name() const { return name_; }

  private:
    // The lock of the connection's kind of server, chosen on first use (which connects).
    WriterLock& Chosen();

    ProductionConnection& connection_;
    std::string name_;
    std::string holder_;
    std::chrono::seconds leaseTerm_;
    std::unique_ptr<WriterLock> lock_;
};

}  // namespace zv
