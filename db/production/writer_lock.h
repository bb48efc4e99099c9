#pragma once

#include <string>

namespace zv {

// Whether this synchroniser may write, and who holds the lock when another does.
struct LockState {
    bool held = false;
    // Who holds it when another does: "connection 42", or the holder a lease names.
    std::string holder;
};

// What a look at the lock found, as a site check tells it: a subject ("lock ...") and what was
// found, in words a site administrator can act on. `passed` is false only when a cycle could not
// use the lock at all (a missing table, rights lacking).
struct LockProbe {
    std::string subject;
    bool passed = false;
    std::string text;
};

// Makes one synchroniser at a time write to a production database; any other stands by. A cycle
// calls Try before its transaction, Claim as the transaction's first statement and Renew as its
// last before the commit; after the cluster rolled it back for another transaction, Recheck.
class WriterLock {
  public:
    using State = LockState;

    virtual ~WriterLock() = default;

    // Before the cycle's transaction, never waiting: a named lock is taken here when free, a
    // lease is decided by Claim. Being a cycle's first statement on the connection, it also
    // tries the link.
    virtual State Try() = 0;
    // Inside the cycle's transaction, its first statement.
    virtual State Claim() = 0;
    // Inside the cycle's transaction, its last statement before the commit.
    virtual void Renew() = 0;
    // After the cluster rolled a cycle back for another transaction: whether another
    // synchroniser now holds the lock.
    virtual State Recheck() = 0;
    // Looks at the lock for a site check; writes nothing to the database. A failure to look is
    // what it found.
    LockProbe Probe();

  protected:
    // What Probe tells about: "lock zovudevoziz.manufab".
    virtual std::string Subject() const = 0;
    // Fills `probe` with what it found; throws when it cannot look.
    virtual void Look(LockProbe& probe) = 0;
};

}  // namespace zv
