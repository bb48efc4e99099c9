#include "db/production/instance_lock.h"

#include <memory>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/sql_error.h"
#include "db/text.h"
#include "platform/error.h"

namespace zv {

namespace {

constexpr int kNoSuchTable = 1146;  // ER_NO_SUCH_TABLE
constexpr int kTableAccessDenied = 1142;
constexpr int kColumnAccessDenied = 1143;

// The one value of a one-row result; nullopt for NULL.
std::optional<long long> Single(MysqlSession& session, const std::string& sql) {
    session.Execute(sql);
    const std::unique_ptr<MysqlResult> result = session.StoreResult();
    if (!result || !result->HasRow())
        throw Error("Can not open a Resultset");
    const auto cell = result->Cell(0);
    if (!cell)
        return std::nullopt;
    const auto value = ParseNumber<long long>(*cell);
    if (!value)
        throw Error("The production server answered '" + std::string(*cell) + "' to " + sql);
    return value;
}

}  // namespace

InstanceLock::InstanceLock(ProductionConnection& connection, std::string name, std::string holder,
                           int leaseSeconds)
    : connection_(connection),
      name_(std::move(name)),
      holder_(std::move(holder)),
      leaseSeconds_(leaseSeconds) {}

InstanceLock::~InstanceLock() {
    if (!leased_ || !connection_.Connected() || !connection_.Cluster())
        return;
    try {
        MysqlSession& session = connection_.Session();
        session.Execute(std::string("UPDATE ") + kLeaseTable +
                        " SET expires = UTC_TIMESTAMP(6) WHERE name = " + session.Quoted(name_) +
                        " AND holder = " + session.Quoted(holder_) +
                        " AND expires > UTC_TIMESTAMP(6)");
    } catch (const Error&) {
        // A node gone or a cluster that refuses writes: the lease runs out by itself.
    }
}

InstanceLock::State InstanceLock::Take() {
    const bool earlier = connection_.Connected();
    try {
        return Ask();
    } catch (const Error& e) {
        if (!earlier || !e.LinkLost())
            throw;
    }
    connection_.Failover();
    return Ask();
}

InstanceLock::State InstanceLock::Ask() {
    MysqlSession& session = connection_.Session();
    if (connection_.Cluster()) {
        // Tries the link all the same, as the named lock does.
        session.Execute("SELECT 1");
        session.StoreResult();
        return State{true, {}};
    }
    const std::string name = session.Quoted(name_);
    // Asking again for a lock the session holds would stack a further hold on it.
    const auto taken = Single(session, "SELECT IF(IS_USED_LOCK(" + name +
                                           ") <=> CONNECTION_ID(), 1, GET_LOCK(" + name + ", 0))");
    if (taken == 1)
        return State{true, {}};
    // NULL: the holder let go just now; the next cycle asks again.
    const auto holder = Single(session, "SELECT IS_USED_LOCK(" + name + ")");
    return State{false, holder ? "connection " + std::to_string(*holder) : std::string()};
}

InstanceLock::State InstanceLock::Claim() {
    if (!connection_.Cluster())
        return State{true, {}};
    MysqlSession& session = connection_.Session();
    const std::string name = session.Quoted(name_);
    const std::string me = session.Quoted(holder_);
    try {
        session.Execute(std::string("SELECT holder, expires > UTC_TIMESTAMP(6) FROM ") +
                        kLeaseTable + " WHERE name = " + name + " FOR UPDATE");
        const auto result = session.StoreResult();
        if (result && result->HasRow()) {
            const std::string holder(result->Cell(0).value_or(""));
            const bool live = result->Cell(1).value_or("0") == "1";
            if (holder != holder_ && live)
                return State{false, holder};
        }
        session.Execute(std::string("INSERT INTO ") + kLeaseTable +
                        " (name, holder, expires) VALUES (" + name + ", " + me +
                        ", UTC_TIMESTAMP(6) + INTERVAL " + std::to_string(leaseSeconds_) +
                        " SECOND) ON DUPLICATE KEY UPDATE holder = VALUES(holder), expires = "
                        "VALUES(expires)");
        leased_ = true;
    } catch (const SqlError& e) {
        if (e.Number() == kNoSuchTable) {
            throw Error(
                "The production database is a Galera cluster, where one synchroniser at "
                "a time writes by a lease in the table " +
                std::string(kLeaseTable) + ", which is missing; create it with: " + kLeaseTableDdl);
        }
        if (e.Number() == kTableAccessDenied || e.Number() == kColumnAccessDenied) {
            throw Error("The production user may not read and write the lease table " +
                        std::string(kLeaseTable) +
                        "; grant it SELECT, INSERT and UPDATE on manufab." + kLeaseTable + " (" +
                        e.what() + ")");
        }
        throw;
    }
    return State{true, {}};
}

void InstanceLock::Renew() {
    if (!connection_.Cluster())
        return;
    MysqlSession& session = connection_.Session();
    session.Execute(std::string("UPDATE ") + kLeaseTable +
                    " SET expires = UTC_TIMESTAMP(6) + INTERVAL " + std::to_string(leaseSeconds_) +
                    " SECOND WHERE name = " + session.Quoted(name_) +
                    " AND holder = " + session.Quoted(holder_));
}

InstanceLock::State InstanceLock::Recheck() {
    if (!connection_.Cluster())
        return State{true, {}};
    MysqlSession& session = connection_.Session();
    session.Execute(std::string("SET STATEMENT wsrep_sync_wait = 1 FOR SELECT holder FROM ") +
                    kLeaseTable + " WHERE name = " + session.Quoted(name_) + " AND holder <> " +
                    session.Quoted(holder_) + " AND expires > UTC_TIMESTAMP(6)");
    const auto result = session.StoreResult();
    if (result && result->HasRow())
        return State{false, std::string(result->Cell(0).value_or(""))};
    return State{true, {}};
}

}  // namespace zv
