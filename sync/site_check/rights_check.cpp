// The rights a cycle uses, as the server lists them for this account and its roles, derived
// from what each statement of a cycle declares it needs; never tried by a write.
#include <exception>

#include "db/production/production_connection.h"
#include "db/production/production_rights.h"
#include "db/text.h"
#include "sync/cycle_needs.h"
#include "sync/production_tables.h"
#include "sync/site_check/site_checks.h"

namespace zv {

void CheckRights(Site& site) {
    if (!site.session) {
        for (const std::string_view table : kCycleTables)
            site.findings.Skip("rights on " + std::string(table), kNoProduction);
        return;
    }
    try {
        const Account account = ReadAccount(*site.session);
        const std::vector<Need> needs = CycleNeeds();
        const std::string database = ProductionConnection::kDatabase;
        for (const std::string_view table : kCycleTables) {
            const std::string subject = "rights on " + std::string(table);
            const Rights rights = RightsOn(account, database, table, needs, site.columns[table]);
            if (rights.lacking.empty()) {
                site.findings.Ok(subject, Listed(rights.held));
                continue;
            }
            site.findings.Fail(subject, account.grantee + " lacks " + Listed(rights.lacking) +
                                            ", which every cycle uses; on the server: GRANT " +
                                            Listed(rights.lacking, ", ") + " ON " + database + "." +
                                            std::string(table) + " TO " + account.inStatement);
        }
    } catch (const std::exception& e) {
        site.findings.Fail("rights",
                           "cannot read this account's privileges: " + std::string(e.what()));
    }
}

}  // namespace zv
