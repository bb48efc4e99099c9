#include "sync/cycle.h"

#include <chrono>

#include "db/erp/erp_reader.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "db/production/production_transaction.h"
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

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

LeaseState From(const InstanceLock::State& state) {
    return state.held ? LeaseState{LeaseState::Holder::Us, {}}
                      : LeaseState{LeaseState::Holder::Other, state.holder};
}

}  // namespace

Cycle::Cycle(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
             const CodePage& ansi)
    : erp_(erp), production_(production), lock_(lock), ansi_(ansi) {}

CycleOutcome Cycle::Run(const Progress& progress) {
    const auto start = Clock::now();
    CycleOutcome outcome;
    try {
        Steps(progress, nullptr, outcome);
    } catch (const Error& e) {
        outcome.failure = CycleOutcome::Failure{e.what(), e.kind()};
        // Rolled back already. Whether another synchroniser took the lease meanwhile decides
        // between a race lost and a conflict to try again; when that cannot be asked, it stays
        // unknown.
        if (e.kind() == Error::Kind::Conflict && outcome.cluster) {
            try {
                outcome.lease = From(lock_.Recheck());
            } catch (const Error&) {
                outcome.lease = {};
            }
        }
    } catch (const std::exception& e) {
        outcome.failure = CycleOutcome::Failure{e.what(), Error::Kind::Failed};
    }
    outcome.report.duration = Since(start);
    return outcome;
}

CycleReport Cycle::DryRun(const Progress& progress, CycleKeys* keys) {
    const auto start = Clock::now();
    const Trial trial{keys};
    CycleOutcome outcome;
    Steps(progress, &trial, outcome);
    outcome.report.duration = Since(start);
    return outcome.report;
}

void Cycle::Steps(const Progress& progress, const Trial* trial, CycleOutcome& outcome) {
    CycleReport& report = outcome.report;
    const auto step = [&](CycleStep s) {
        if (progress.step)
            progress.step(s);
    };

    // Both reads come before the production transaction, so that its locks are held only while
    // production statements run, never while the ERP answers.
    step(CycleStep::ReadingLines);
    WantedRows lines(kSnapshotTable.columns.size());
    report.lines = static_cast<int>(ReadWanted(erp_, kSnapshotTable, ansi_, lines, progress.alive));
    if (report.lines <= 0)
        return;
    step(CycleStep::ReadingHeaders);
    WantedRows headers(kStagingTable.columns.size());
    report.headers =
        static_cast<int>(ReadWanted(erp_, kStagingTable, ansi_, headers, progress.alive));

    step(CycleStep::Locking);
    // A dry run takes no lock, so it must be able to take back all it writes.
    if (trial)
        RequireTransactions(production_.Session());
    // One synchroniser at a time writes to a production database; any other stands by.
    const InstanceLock::State lock = trial ? InstanceLock::State{true, {}} : lock_.Try();
    report.node = production_.Node();
    outcome.cluster = production_.Cluster();
    outcome.lease = From(lock);
    if (!lock.held)
        return;

    // Other sessions see the previous cycle's tables until the commit; a failure on the way
    // rolls every write of this cycle back. The snapshot and the staging table change only
    // where the ERP changed.
    ProductionTransaction transaction(production_);
    if (!trial) {
        outcome.lease = From(lock_.Claim());
        if (outcome.lease.holder == LeaseState::Holder::Other)
            return;
    }
    step(CycleStep::Snapshot);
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

    step(CycleStep::Staging);
    if (report.headers > 0)
        report.staging =
            SyncTable(production_, kStagingTable, headers, keys ? &keys->staging : nullptr);
    headers.Clear();
    if (keys)
        merge::ListStagingMerges(session, *keys);

    step(CycleStep::Merging);
    if (merge::Ask(session, merge::kNewOrderQuery))
        report.orders = merge::Run(session, merge::kOrderInsert);
    if (merge::Ask(session, merge::kSnapshotQuery))
        report.orderLines = merge::Run(session, merge::kLineInsert);
    // A dry run ends here: the guard rolls everything back.
    if (trial)
        return;
    step(CycleStep::Committing);
    lock_.Renew();
    transaction.Commit();
}

}  // namespace zv
