// The ERP: its connection, then both queries read as a cycle reads them.
#include <exception>

#include "db/erp/erp_connection.h"
#include "sync/row_maker.h"
#include "sync/site_check/site_checks.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

// A failed open becomes a finding instead of an exception, so the checks that follow still run.
void CheckErpServer(Site& site) {
    try {
        site.erp.Open();
        site.findings.Ok("ERP server", "connected, database NEGOCIO");
        // Reached only when Open() did not throw; CheckErpQueries goes by this flag.
        site.erpUp = true;
    } catch (const std::exception& e) {
        site.findings.Fail("ERP server", e.what());
    }
}

void CheckErpQueries(Site& site) {
    for (const TargetTable* target : {&kSnapshotTable, &kStagingTable}) {
        const std::string subject(target->erpName);
        // Without a connection each query still gets its own skipped line, and a skipped line
        // makes the whole check not pass.
        if (!site.erpUp) {
            site.findings.Skip(subject, "no connection to the ERP server");
            continue;
        }
        // The try sits inside the loop, so a snapshot query that throws still leaves the staging
        // query to be checked.
        try {
            // The rows are made afresh for each query and dropped at the end of the turn; only
            // their count is reported.
            WantedRows rows(target->columns.size());
            const std::size_t read = ReadWanted(site.erp, *target, site.ansi, rows);
            site.findings.Ok(subject,
                             std::to_string(read) +
                                 (target == &kSnapshotTable ? " pending lines" : " headers") +
                                 "; every field found, of a kind it takes, and every "
                                 "value taken");
        } catch (const std::exception& e) {
            site.findings.Fail(subject, std::string(e.what()) +
                                            " (a column of the ERP renamed, dropped or changed in "
                                            "type, or a value the copy refuses)");
        }
    }
}

}  // namespace zv
