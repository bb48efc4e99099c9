/*
 * Keeps a writer lease as one table row per name, holding the holder and an expiry time. Within a
 * cycle's transaction Claim reads and locks the row, then writes it unless another holder's lease
 * is still live, and Renew moves the expiry on before the commit; Recheck serves after a rollback.
 * Beside each statement stands the list of privileges it uses, and the lists joined together are
 * what Look checks the account against. Expiry is set and judged by the server's UTC clock, so the
 * synchronisers' own clocks play no part.
 */
#include "db/production/lease.h"

#include <string_view>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/one_row.h"
#include "db/production/production_connection.h"
#include "db/production/production_rights.h"
#include "db/production/sql_error.h"
#include "db/text.h"
#include "platform/error.h"

namespace zv {

namespace {

// Claim turns these three server errors into instructions for the operator; other errors pass
// through unchanged.
constexpr int kNoSuchTable = 1146;  // ER_NO_SUCH_TABLE
constexpr int kTableAccessDenied = 1142;
constexpr int kColumnAccessDenied = 1143;

// Each statement of the lease, and what it needs of the account beside it.
constexpr std::string_view kAll[] = {"name", "holder", "expires"};
constexpr std::string_view kWho[] = {"name", "holder"};
constexpr std::string_view kHolder[] = {"holder", "expires"};
constexpr std::string_view kExpiry[] = {"expires"};

// Claim: the row read and locked, then taken or renewed.
std::string ReadLocked(const MysqlSession& s, const std::string& name) {
    // FOR UPDATE keeps the row locked until the transaction ends, so no other session on this
    // server can change it between this read and the write that follows.
    return std::string("SELECT holder, expires > UTC_TIMESTAMP(6) FROM ") + kLeaseTable +
           " WHERE name = " + s.Quoted(name) + " FOR UPDATE";
}
constexpr Need kReadLockedNeeds[] = {{"SELECT", kLeaseTable, kAll}};

// One statement covers both cases: the first claim inserts the row, and later ones meet the
// duplicate name and overwrite holder and expiry. A term of 60 gives an expiry 60 seconds from the
// server's present time.
std::string Write(const MysqlSession& s, const std::string& name, const std::string& holder,
                  std::chrono::seconds term) {
    return std::string("INSERT INTO ") + kLeaseTable + " (name, holder, expires) VALUES (" +
           s.Quoted(name) + ", " + s.Quoted(holder) + ", UTC_TIMESTAMP(6) + INTERVAL " +
           std::to_string(term.count()) +
           " SECOND) ON DUPLICATE KEY UPDATE holder = VALUES(holder), expires = VALUES(expires)";
}
// The update part leaves the name alone, so UPDATE is needed on the other two columns only.
constexpr Need kWriteNeeds[] = {{"INSERT", kLeaseTable, kAll}, {"UPDATE", kLeaseTable, kHolder}};

// Renew, the last statement before the commit.
std::string Extend(const MysqlSession& s, const std::string& name, const std::string& holder,
                   std::chrono::seconds term) {
    // Matching on the holder as well keeps this from extending a lease that has passed to another
    // synchroniser.
    return std::string("UPDATE ") + kLeaseTable + " SET expires = UTC_TIMESTAMP(6) + INTERVAL " +
           std::to_string(term.count()) + " SECOND WHERE name = " + s.Quoted(name) +
           " AND holder = " + s.Quoted(holder);
}
// SELECT is needed too, because the WHERE clause reads these columns.
constexpr Need kExtendNeeds[] = {{"UPDATE", kLeaseTable, kExpiry}, {"SELECT", kLeaseTable, kWho}};

// Recheck, once the node has applied what the cluster committed before.
std::string OtherHolder(const MysqlSession& s, const std::string& name, const std::string& holder) {
    // The setting applies to this one statement and makes the node catch up with the cluster
    // before it reads; without it, a lease just committed on another node could be missed.
    return std::string("SET STATEMENT wsrep_sync_wait = 1 FOR SELECT holder FROM ") + kLeaseTable +
           " WHERE name = " + s.Quoted(name) + " AND holder <> " + s.Quoted(holder) +
           " AND expires > UTC_TIMESTAMP(6)";
}
constexpr Need kOtherHolderNeeds[] = {{"SELECT", kLeaseTable, kAll}};

// The end of a lease this synchroniser holds.
std::string End(const MysqlSession& s, const std::string& name, const std::string& holder) {
    // Only a live lease of this holder is touched, so a successor's row, or one whose claim was
    // rolled back, stays as it is.
    return std::string("UPDATE ") + kLeaseTable +
           " SET expires = UTC_TIMESTAMP(6) WHERE name = " + s.Quoted(name) +
           " AND holder = " + s.Quoted(holder) + " AND expires > UTC_TIMESTAMP(6)";
}
constexpr Need kEndNeeds[] = {{"UPDATE", kLeaseTable, kExpiry}, {"SELECT", kLeaseTable, kAll}};

// A statement added to the lease needs its list joined here as well, or Look would pass an account
// that lacks the right.
constexpr auto kNeeds =
    JoinedNeeds(kReadLockedNeeds, kWriteNeeds, kExtendNeeds, kOtherHolderNeeds, kEndNeeds);

}  // namespace

std::span<const Need> LeaseNeeds() {
    return kNeeds;
}

Lease::Lease(ProductionConnection& connection, std::string name, std::string holder,
             std::chrono::seconds term)
    : connection_(connection), name_(std::move(name)), holder_(std::move(holder)), term_(term) {}

// Does nothing if no lease was ever written or the link is already down, so that destruction does
// not open a connection. Errors stop here, since one leaving a destructor would end the program.
Lease::~Lease() {
    if (!leased_ || !connection_.Connected())
        return;
    try {
        MysqlSession& session = connection_.Session();
        session.Execute(End(session, name_, holder_));
    } catch (const Error&) {
        // A node gone or a cluster that refuses writes: the lease runs out by itself.
    }
}

// The query serves only to make a dead link show as an error, which InstanceLock::Try may answer
// with a failover. Its result is fetched because the session can't take another statement until
// then. Success says nothing about who holds the lease.
Lease::State Lease::Try() {
    MysqlSession& session = connection_.Session();
    session.Execute("SELECT 1");
    session.StoreResult();
    return State{true, {}};
}

Lease::State Lease::Claim() {
    MysqlSession& session = connection_.Session();
    try {
        session.Execute(ReadLocked(session, name_));
        const auto result = session.StoreResult();
        if (result && result->HasRow()) {
            const std::string holder(result->Cell(0).value_or(""));
            const bool live = result->Cell(1).value_or("0") == "1";
            // A live row stops the claim only when its holder is someone else. With holder "B"
            // live, "A" gets false and the name "B"; if B's lease has expired, or the row is A's
            // own, the write below goes ahead.
            if (holder != holder_ && live)
                return State{false, holder};
        }
        session.Execute(Write(session, name_, holder_, term_));
        // Set before the transaction commits, so it means a write was made, not that the lease
        // took effect; the conditions in End allow for that.
        leased_ = true;
    } catch (const SqlError& e) {
        if (e.Number() == kNoSuchTable) {
            throw Error(
                "The production database is a Galera cluster, where one synchroniser at "
                "a time writes by a lease in the table " +
                std::string(kLeaseTable) + ", which is missing; create it with: " + kLeaseTableDdl);
        }
        // Rights may be granted for the table or for single columns, and the server reports a
        // refusal with a different number for each.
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

void Lease::Renew() {
    MysqlSession& session = connection_.Session();
    session.Execute(Extend(session, name_, holder_, term_));
}

// Finding no row means that no other synchroniser has a live lease, not that this one has it; the
// next cycle must claim again.
Lease::State Lease::Recheck() {
    MysqlSession& session = connection_.Session();
    session.Execute(OtherHolder(session, name_, holder_));
    const auto result = session.StoreResult();
    if (result && result->HasRow())
        return State{false, std::string(result->Cell(0).value_or(""))};
    return State{true, {}};
}

// Checks in order that the table exists, that the account has the rights, and who holds the lease,
// stopping at the first failure, because each step relies on the one before. It reads the lease
// without claiming it.
void Lease::Look(LockProbe& probe) {
    MysqlSession& session = connection_.Session();
    const auto exists =
        OneRow(session, std::string("SELECT COUNT(*) FROM information_schema.TABLES "
                                    "WHERE TABLE_SCHEMA = DATABASE() AND "
                                    "TABLE_NAME = '") +
                            kLeaseTable + "'")[0];
    if (exists != "1") {
        probe.text = std::string(
                         "missing: on a Galera cluster one synchroniser at a time writes "
                         "by a lease in it; create it with: ") +
                     kLeaseTableDdl;
        return;
    }
    const Account account = ReadAccount(session);
    const Rights rights =
        RightsOn(account, ProductionConnection::kDatabase, kLeaseTable, kNeeds, {});
    if (!rights.lacking.empty()) {
        probe.text = account.grantee + " lacks " + Listed(rights.lacking) +
                     ", which every cycle on a cluster uses; on the server: GRANT " +
                     Listed(rights.lacking, ", ") + " ON " + ProductionConnection::kDatabase + "." +
                     kLeaseTable + " TO " + account.inStatement;
        return;
    }
    // From here the probe counts as passed: a lease held by another synchroniser is a normal state
    // and changes only the text.
    probe.passed = true;
    const std::string where =
        std::string(" FROM ") + kLeaseTable + " WHERE name = " + session.Quoted(name_) + ")";
    // Each value comes from a subquery of its own, so a missing lease row still yields one row, of
    // NULLs, where a plain SELECT would yield none. The closing parenthesis of each subquery is
    // part of the shared tail.
    const auto lease =
        OneRow(session, "SELECT (SELECT holder" + where + ", (SELECT expires > UTC_TIMESTAMP(6)" +
                            where + ", (SELECT CAST(expires AS CHAR)" + where);
    // Free means either no row for this name or an expiry that has passed.
    if (!lease[0] || lease[1] != "1") {
        probe.text = Listed(rights.held) +
                     "; the lease is free: the first cycle with pending lines "
                     "takes it";
    } else {
        probe.text = Listed(rights.held) + "; held by " + *lease[0] + " until " +
                     lease[2].value_or("?") +
                     " UTC: while it holds, a cycle of this one would stand by";
    }
}

}  // namespace zv
