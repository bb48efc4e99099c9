#include "sync/cycle.h"

#include <chrono>
#include <exception>

#include "db/production/instance_lock.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/production_transaction.h"
#include "db/production/trial_transaction.h"
#include "platform/error.h"
#include "sync/cycle_keys.h"
#include "sync/cycle_stages.h"
#include "sync/held_rows.h"
#include "sync/merge_preview.h"
#include "sync/merge_statements.h"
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
    return Run(progress, std::chrono::system_clock::now());
}

CycleOutcome Cycle::Run(const Progress& progress, Time now) {
    const auto start = Clock::now();
    CycleOutcome outcome;
    held_.Begin(now);
    bool done = false;
    try {
        Pending pending;
        if (!Read(progress, held_, pending, outcome.report)) {
            done = true;
        } else {
            if (progress.step)
                progress.step(CycleStep::Locking);
            // One synchroniser at a time writes to a production database; any other stands by.
            const InstanceLock::State lock = lock_.Try();
            outcome.report.node = production_.Node();
            outcome.cluster = production_.Cluster();
            outcome.lease = From(lock);
            if (lock.held) {
                // Other sessions see the previous cycle's tables until the commit; a failure on
                // the way rolls every write of this cycle back. Trials run inside it, and so
                // inside the lease.
                ProductionTransaction transaction(production_);
                outcome.lease = From(lock_.Claim());
                if (outcome.lease.holder != LeaseState::Holder::Other) {
                    WriteHolding(progress, held_, pending, nullptr, outcome.report);
                    if (progress.step)
                        progress.step(CycleStep::Committing);
                    lock_.Renew();
                    transaction.Commit();
                    done = true;
                }
            }
        }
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
    outcome.heldBack = done ? held_.Commit() : held_.Abandon();
    outcome.report.duration = Since(start);
    return outcome;
}

CycleReport Cycle::DryRun(const Progress& progress, CycleKeys* keys, HeldBack* held) {
    const auto start = Clock::now();
    // What is held back changes only by a cycle that commits.
    HeldBackMemory memory = held_;
    memory.Begin(std::chrono::system_clock::now());
    CycleReport report;
    Pending pending;
    if (Read(progress, memory, pending, report)) {
        if (progress.step)
            progress.step(CycleStep::Locking);
        // A dry run takes no lock, so it must be able to take back all it writes.
        RequireTransactions(production_.Session());
        report.node = production_.Node();
        TrialTransaction trial(production_);
        WriteHolding(progress, memory, pending, keys, report);
    }
    if (held)
        *held = memory.Commit();
    report.duration = Since(start);
    return report;
}

bool Cycle::Read(const Progress& progress, HeldBackMemory& memory, Pending& pending,
                 CycleReport& report) {
    // Both reads come before the production transaction, so that its locks are held only while
    // production statements run, never while the ERP answers.
    if (progress.step)
        progress.step(CycleStep::ReadingLines);
    report.lines = static_cast<int>(
        ReadHolding(erp_, kSnapshotTable, ansi_, pending.lines, progress.alive, memory));
    if (report.lines <= 0)
        return false;
    if (progress.step)
        progress.step(CycleStep::ReadingHeaders);
    report.headers = static_cast<int>(
        ReadHolding(erp_, kStagingTable, ansi_, pending.headers, progress.alive, memory));
    return true;
}

void Cycle::WriteHolding(const Progress& progress, HeldBackMemory& memory, Pending& pending,
                         CycleKeys* keys, CycleReport& report) {
    MysqlSession& session = production_.Session();
    // The cycle's writes start here; an attempt that production refuses for a row's content is
    // rolled back to it, the row found and left out, and the writes tried again.
    session.Execute(merge::kWritesStart);
    const CycleReport read = report;
    for (;;) {
        report = read;
        if (keys)
            *keys = {};
        Stage at = Stage::Snapshot;
        try {
            Write(&progress, pending.lines, pending.headers, Stage::Lines, keys, report, at);
            return;
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::BadData)
                throw;
            const Error refused = e;
            // A merge is one statement, which the server took back alone: the tables stand as
            // the stages before it left them, where its trials start. A copy may have written
            // part of its rows: its trials start from before it.
            const bool oneStatement = at != Stage::Snapshot && at != Stage::Staging;
            if (!oneStatement)
                session.Execute(merge::kBackToWritesStart);
            Narrow(at, refused, read, memory, pending, progress.alive);
            if (oneStatement)
                session.Execute(merge::kBackToWritesStart);
        }
    }
}

void Cycle::Write(const Progress* progress, const WantedRows& lines, const WantedRows& headers,
                  Stage last, CycleKeys* keys, CycleReport& report, Stage& at) {
    const auto step = [&](CycleStep s) {
        if (progress && progress->step)
            progress->step(s);
    };
    for (int stage = 0; stage <= static_cast<int>(last); ++stage) {
        at = static_cast<Stage>(stage);
        if (at == Stage::Snapshot)
            step(CycleStep::Snapshot);
        else if (at == Stage::Staging)
            step(CycleStep::Staging);
        else if (at == Stage::Orders)
            step(CycleStep::Merging);
        RunStage(at, lines, headers, keys, report);
    }
}

void Cycle::RunStage(Stage stage, const WantedRows& lines, const WantedRows& headers,
                     CycleKeys* keys, CycleReport& report) {
    MysqlSession& session = production_.Session();
    // The snapshot and the staging table change only where the ERP changed.
    switch (stage) {
        case Stage::Snapshot:
            report.snapshot =
                SyncTable(production_, kSnapshotTable, lines, keys ? &keys->snapshot : nullptr);
            if (keys)
                merge::ListSnapshotMerges(session, *keys);
            return;
        case Stage::Articles:
            if (merge::Ask(session, merge::kNewArticleQuery))
                report.articles = merge::Run(session, merge::kArticleInsert);
            return;
        case Stage::Descriptions:
            report.descriptions = merge::Run(session, merge::kArticleDescriptionUpdate);
            return;
        case Stage::Staging:
            if (report.headers > 0)
                report.staging =
                    SyncTable(production_, kStagingTable, headers, keys ? &keys->staging : nullptr);
            if (keys)
                merge::ListStagingMerges(session, *keys);
            return;
        case Stage::Orders:
            if (merge::Ask(session, merge::kNewOrderQuery))
                report.orders = merge::Run(session, merge::kOrderInsert);
            return;
        case Stage::Lines:
            if (merge::Ask(session, merge::kSnapshotQuery))
                report.orderLines = merge::Run(session, merge::kLineInsert);
            return;
    }
}

}  // namespace zv
