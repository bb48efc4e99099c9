/*
 * Turns what the driver tells about the cycles into records for the command line. Each new state
 * is kept as it comes and goes to the metrics file together with the next cycle's end, so the
 * state has to arrive before that end; Driver::Apply publishes in this order. CycleLine and
 * StandbyNotice build their texts from their arguments alone, without the reporter's own state.
 */
#include "app/run/cycle_reporter.h"

#include "app/setup/error_text.h"
#include "sync/production_tables.h"

namespace zv::app {

CycleReporter::CycleReporter(std::string title, bool verbose)
    : title_(std::move(title)), verbose_(verbose) {}

void CycleReporter::CycleEnded(const CycleEnd& end) {
    // Counts every ending it hears, standbys and rollbacks included, verbose or not, so the
    // numbers in the lines have no gaps.
    ++ended_;
    if (metrics_)
        metrics_->CycleEnded(end, state_);
    if (verbose_)
        WriteErrorRecord(title_, CycleLine(ended_, end));
}

void CycleReporter::StateChanged(const SyncState& state) {
    state_ = state;
}

// `metrics` must not be null, since it is written at once; CycleEnded leaves the file out as long
// as none was given.
void CycleReporter::WriteMetrics(std::unique_ptr<MetricsFile> metrics) {
    metrics_ = std::move(metrics);
    metrics_->Write();
}

void CycleReporter::StandbyBegan(const std::string& holder) {
    WriteErrorRecord(title_, StandbyNotice(holder));
}

namespace {

std::string Holder(const std::string& holder) {
    return holder.empty() ? "another connection" : holder;
}

// "added 2 articles, 1 orders, 12 order lines; pedidospendientes kept 9, deleted 2, inserted 3; "
std::string Written(const CycleReport& report) {
    std::string added;
    std::string synced;
    // The tables come in one order but land in two groups: the first added count opens with "added
    // " and later ones with ", ", while each synced table closes with its own "; ". A table with
    // neither kind of count is left out.
    for (const ProductionTable& table : kProductionTables) {
        if (table.added) {
            added += (added.empty() ? "added " : ", ") + std::to_string(report.*table.added) + " " +
                     std::string(table.addedNoun);
        } else if (const TableCounts* c = SyncedCounts(report, table)) {
            synced += std::string(table.name) + " kept " + std::to_string(c->kept) + ", deleted " +
                      std::to_string(c->deleted) + ", inserted " + std::to_string(c->inserted) +
                      (c->rewritten ? " (rewritten)" : "") + "; ";
        }
    }
    return added + "; " + synced;
}

std::string On(const std::string& node) {
    return node.empty() ? std::string() : " on " + node;
}

}  // namespace

std::string StandbyNotice(const std::string& holder) {
    return "standby: another synchroniser (" + Holder(holder) +
           ") is writing to the production database; this one writes nothing and takes over "
           "when it stops";
}

std::string CycleLine(int number, const CycleEnd& end) {
    using Ending = CycleEnding;
    const CycleReport& report = end.outcome.report;
    const std::string next = "; next attempt in " + std::to_string(end.nextIn.count()) + " ms";
    std::string line = "cycle " + std::to_string(number) + ": ";
    switch (end.ending) {
        case Ending::RolledBack:
            // `failure` may be empty, so it is tested before its kind is read; a rollback of
            // another kind, or without a failure, gets the conflict text.
            if (end.outcome.failure && end.outcome.failure->kind == Error::Kind::Unavailable) {
                return line + "the production server" + On(report.node) +
                       " cannot take statements now" + next + " on the next host";
            }
            return line + "rolled back by a conflict with another transaction" + On(report.node) +
                   next;
        case Ending::Standby:
            return line + std::to_string(report.lines) + " pending lines; standby, " +
                   Holder(end.outcome.lease.who) + " holds the production database";
        case Ending::Failed:
            return line + "failed" + next;
        case Ending::Written:
            break;
    }
    return line + std::to_string(report.lines) + " pending lines, " +
           std::to_string(report.headers) + " headers; " + Written(report) +
           std::to_string(report.duration.count()) + " ms" + On(report.node);
}

}  // namespace zv::app
