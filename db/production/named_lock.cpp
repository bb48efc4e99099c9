/*
 * Takes or probes one server-side named lock through short SELECT statements on the connection's
 * session. Try asks with a zero wait and names the holder when it fails, while Look gives back at
 * once what it took.
 */
#include "db/production/named_lock.h"

#include <optional>

#include "db/production/mysql_session.h"
#include "db/production/one_row.h"
#include "db/production/production_connection.h"

namespace zv {

namespace {

std::string HolderText(std::optional<long long> connection) {
    return connection ? "connection " + std::to_string(*connection) : std::string();
}

}  // namespace

NamedLock::NamedLock(ProductionConnection& connection, std::string name)
    : connection_(connection), name_(std::move(name)) {}

NamedLock::State NamedLock::Try() {
    MysqlSession& session = connection_.Session();
    const std::string name = session.Quoted(name_);
    // Asking again for a lock the session holds would stack a further hold on it.
    const auto taken =
        OneNumber(session, "SELECT IF(IS_USED_LOCK(" + name +
                               ") <=> CONNECTION_ID(), 1, GET_LOCK(" + name + ", 0))");
    if (taken == 1)
        return State{true, {}};
    // NULL: the holder let go just now; the next cycle asks again.
    return State{false, HolderText(OneNumber(session, "SELECT IS_USED_LOCK(" + name + ")"))};
}

void NamedLock::Look(LockProbe& probe) {
    probe.passed = true;
    MysqlSession& session = connection_.Session();
    const std::string name = session.Quoted(name_);
    const std::string used = "SELECT IS_USED_LOCK(" + name + ")";
    // Looking for a holder first means that GET_LOCK is tried only on a lock that seemed free.
    auto holder = OneNumber(session, used);
    if (!holder) {
        const auto taken = OneNumber(session, "SELECT GET_LOCK(" + name + ", 0)");
        if (taken == 1) {
            OneRow(session, "SELECT RELEASE_LOCK(" + name + ")");
            probe.text = "taken and let go again";
            return;
        }
        // NULL is an error and fails the probe; 0 means that another session took the lock between
        // the two queries, so the holder is asked for again.
        if (!taken) {
            probe.passed = false;
            probe.text = "the server would not take the lock (GET_LOCK gave NULL)";
            return;
        }
        holder = OneNumber(session, used);
    }
    // The holder can be gone again by the second look, hence the wording without a number. A held
    // lock still leaves the probe passed.
    probe.text = "held by " + (holder ? HolderText(holder) : std::string("another session")) +
                 ": another synchroniser is active, so a cycle of this one would stand by until "
                 "it stops";
}

}  // namespace zv
