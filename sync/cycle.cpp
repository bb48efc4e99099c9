#include "sync/cycle.h"

#include <chrono>

#include "db/erp/erp_reader.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "db/production/production_transaction.h"
#include "db/production/sql_error.h"
#include "sync/cycle_keys.h"
#include "sync/merge_preview.h"
#include "sync/merge_statements.h"
#include "sync/row_maker.h"
#include "sync/table_sync.h"
#include "sync/target_table.h"
#include "sync/transactional_tables.h"
#include "sync/wanted_rows.h"

namespace zv {

namespace {

// Who holds the lease after the cluster rolled the cycle back; when that cannot be asked, the
// conflict stands as it was.
InstanceLock::State LeaseAfterConflict(InstanceLock& lock) {
    try {
        return lock.Recheck();
    } catch (const Error&) {
        return InstanceLock::State{true, {}};
    }
}

}  // namespace

Cycle::Cycle(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
             const CodePage& ansi)
    : erp_(erp), production_(production), lock_(lock), ansi_(ansi) {}

CycleReport Cycle::Run(const Pace& pace) {
    return Perform(pace, nullptr);
}

CycleReport Cycle::DryRun(const Pace& pace, CycleKeys* keys) {
    const Trial trial{keys};
    return Perform(pace, &trial);
}

CycleReport Cycle::Perform(const Pace& pace, const Trial* trial) {
    const auto start = std::chrono::steady_clock::now();
    CycleReport report;
    try {
        Steps(pace, trial, report);
    } catch (const SqlError& e) {
        // The next cycle goes to the next host: this one's link is gone, or it is a node that
        // cannot take statements now.
        if (e.LinkLost() || e.Number() == kNodeNotReady) {
            production_.Failover();
            throw;
        }
        if (e.kind() != Error::Kind::Conflict || !production_.Cluster())
            throw;
        // Rolled back already. When the transaction that won holds the lease now, this cycle
        // lost the race for it: a standby, not a conflict to try again.
        const InstanceLock::State lease = LeaseAfterConflict(lock_);
        if (lease.held)
            throw;
        report.standby = true;
        report.holder = lease.holder;
    }
    report.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return report;
}

void Cycle::Steps(const Pace& pace, const Trial* trial, CycleReport& report) {
    WantedRows lines(kSnapshotTable.columns.size());
    report.lines = static_cast<int>(ReadWanted(erp_, kSnapshotTable, ansi_, lines, pace.alive));
    if (report.lines <= 0)
        return;

    // A dry run takes no lock, so it must be able to take back all it writes.
    if (trial)
        RequireTransactions(production_.Session());
    // One synchroniser at a time writes to a production database; any other stands by.
    const InstanceLock::State lock = trial ? InstanceLock::State{true, {}} : lock_.Take();
    report.node = production_.Node();
    if (!lock.held) {
        report.standby = true;
        report.holder = lock.holder;
        return;
    }

    // Other sessions see the previous cycle's tables until the commit; a failure on the way
    // rolls every write of this cycle back. The snapshot and the staging table change only
    // where the ERP changed.
    ProductionTransaction transaction(production_);
    const InstanceLock::State lease = trial ? InstanceLock::State{true, {}} : lock_.Claim();
    if (!lease.held) {
        report.standby = true;
        report.holder = lease.holder;
        return;
    }
    if (pace.writing)
        pace.writing();
    CycleKeys* keys = trial ? trial->keys : nullptr;
    report.snapshot =
        SyncTable(production_, kSnapshotTable, lines, keys ? &keys->snapshot : nullptr);
    lines.Clear();

    MysqlSession& session = production_.Session();
    if (keys)
        merge::ListSnapshotMerges(session, *keys);
    if (merge::Ask(session, merge::kNewArticleQuery))
        report.articles = merge::Run(session, merge::kArticleInsert);
    report.descriptions = merge::Run(session, merge::kArticleDescriptionUpdate);

    WantedRows headers(kStagingTable.columns.size());
    report.headers = static_cast<int>(ReadWanted(erp_, kStagingTable, ansi_, headers, pace.alive));
    if (report.headers > 0)
        report.staging =
            SyncTable(production_, kStagingTable, headers, keys ? &keys->staging : nullptr);
    headers.Clear();
    if (keys)
        merge::ListStagingMerges(session, *keys);

    if (merge::Ask(session, merge::kNewOrderQuery))
        report.orders = merge::Run(session, merge::kOrderInsert);
    if (merge::Ask(session, merge::kSnapshotQuery))
        report.orderLines = merge::Run(session, merge::kLineInsert);
    // A dry run ends here: the guard rolls everything back.
    if (!trial) {
        lock_.Renew();
        transaction.Commit();
    }
}

}  // namespace zv
