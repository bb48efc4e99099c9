/*
 * Picks the kind of writer lock that suits the connected server and passes each call on to it. The
 * choice waits for the first call, because it needs an open session, and the chosen object then
 * serves every later call. Only Try adds handling of its own, for a link found dead.
 */
#include "db/production/instance_lock.h"

#include "db/production/lease.h"
#include "db/production/named_lock.h"
#include "db/production/production_connection.h"
#include "platform/error.h"

namespace zv {

InstanceLock::InstanceLock(ProductionConnection& connection, std::string name, std::string holder,
                           std::chrono::seconds leaseTerm)
    : connection_(connection),
      name_(std::move(name)),
      holder_(std::move(holder)),
      leaseTerm_(leaseTerm) {}

InstanceLock::~InstanceLock() = default;

WriterLock& InstanceLock::Chosen() {
    if (!lock_) {
        // Opens the session first, so that Cluster() answers for a server actually reached.
        connection_.Session();
        if (connection_.Cluster())
            lock_ = std::make_unique<Lease>(connection_, name_, holder_, leaseTerm_);
        else
            lock_ = std::make_unique<NamedLock>(connection_, name_);
    }
    return *lock_;
}

InstanceLock::State InstanceLock::Try() {
    // Must be read before Chosen(), which may itself connect: only a session open beforehand earns
    // the second attempt, and an error on a fresh one goes to the caller.
    const bool earlier = connection_.Connected();
    try {
        return Chosen().Try();
    } catch (const Error& e) {
        if (!earlier || !e.LinkLost())
            throw;
    }
    connection_.Failover();
    return Chosen().Try();
}

InstanceLock::State InstanceLock::Claim() {
    return Chosen().Claim();
}

void InstanceLock::Renew() {
    Chosen().Renew();
}

InstanceLock::State InstanceLock::Recheck() {
    return Chosen().Recheck();
}

LockProbe InstanceLock::Probe() {
    return Chosen().Probe();
}

}  // namespace zv
