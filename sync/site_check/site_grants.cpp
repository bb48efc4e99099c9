/*
 * Builds, as text only, the SQL that gives the production account and the ERP user the rights a
 * cycle uses. The production half comes from the same CycleNeeds() that CheckRights compares with,
 * so the script and the check follow one list. The ERP half follows the tables its queries read.
 */
#include "sync/site_check/site_grants.h"

#include "db/erp/erp_connection.h"
#include "db/erp/sql_server_quoting.h"
#include "db/production/lease.h"
#include "db/production/production_connection.h"
#include "sync/cycle_needs.h"
#include "sync/production_tables.h"

namespace zv {

std::string GrantsText(const GrantAccount& account, const std::string& erpUser) {
    const std::string grantee = AccountName(account.user, account.host);
    const std::string database = ProductionConnection::kDatabase;
    // Names stand only in quotes, never in a comment, which a line break in one could end.
    std::string text = "-- The production account on " + database +
                       ": what every cycle uses. When the account does not exist, create it "
                       "first, with the password of line 3:\n-- CREATE USER " +
                       grantee + " IDENTIFIED BY '...';\n";
    const std::vector<Need> needs = CycleNeeds();
    for (const std::string_view table : kCycleTables)
        text += GrantStatement(WantedOn(needs, table), database, table, grantee) + "\n";
    // The lease grant stays commented out, because the text before it ends in "-- "; it takes
    // effect only once someone removes that mark.
    text += std::string("-- On a Galera cluster, also the lease table ") + kLeaseTable +
            ", once created:\n-- " +
            GrantStatement(WantedOn(LeaseNeeds(), kLeaseTable), database, kLeaseTable, grantee) +
            "\n";
    // A login that no statement could carry on its line counts as none.
    const bool named = !erpUser.empty() && erpUser.find_first_of("\r\n") == std::string::npos;
    text += std::string("-- The ERP, on SQL Server: what the two ERP queries read in ") +
            ErpConnection::kDatabase + ", to the database user of the ERP login" +
            (named ? ""
                   : " (the connection string names none: put the user of the "
                     "service's Windows login for ERP_USER)") +
            ":\n";
    // An empty login, or one holding a line break, falls back to ERP_USER, the name the note above
    // tells the reader to replace.
    const std::string user = named ? erpUser : "ERP_USER";
    // USE has to come first: the grants below name their tables without a database.
    text += "USE " + BracketName(ErpConnection::kDatabase) + ";\n";
    for (const std::string& table : ErpTablesRead())
        text += "GRANT SELECT ON " + BracketName(table) + " TO " + BracketName(user) + ";\n";
    return text;
}

}  // namespace zv
