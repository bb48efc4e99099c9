#pragma once

#include <string>

#include "db/production/writer_lock.h"

namespace zv {

class ProductionConnection;

// The writer lock of a single server: the server's named lock (GET_LOCK), taken before the
// cycle's transaction. The server keeps it for the session that took it, commits included, and
// drops it with the session however that ends. It needs no privilege.
class NamedLock final : public WriterLock {
  public:
    NamedLock(ProductionConnection& connection, std::string name);

    // Takes the lock unless this session holds it already, never waiting for it.
    State Try() override;
    // Held since Try: nothing to do inside the transaction.
    State Claim() override { return State{true, {}}; }
    void Renew() override {}
    State Recheck() override { return State{true, {}}; }

  protected:
    std::string Subject() const override { return "lock " + name_; }
    // Who holds the lock; when nobody does, takes it and lets it go at once.
    void Look(LockProbe& probe) override;

  private:
    ProductionConnection& connection_;
    std::string name_;
};

}  // namespace zv
