/*
 * Turns the events of the cycles into output for the command line, the metrics file and the
 * service manager, and ends the program once the requested number of cycles has run. StateChanged
 * keeps a copy of the state, which CycleEnded later hands to the metrics. The functions at the end
 * build the lines from a report alone and change nothing.
 */
#include "app/run_control.h"

#include "app/application.h"
#include "app/error_box.h"
#include "platform/service_notifier.h"

namespace zv::app {

RunControl::RunControl(Application& application, std::optional<int> cycles, bool verbose)
    : application_(application), cycles_(cycles), verbose_(verbose) {}

void RunControl::CycleEnded(const std::optional<CycleReport>& report, int nextIn) {
    ++ended_;
    // The metrics get the state that StateChanged stored last, so it must have been told of this
    // end first if the two are to agree.
    if (metrics_)
        metrics_->CycleEnded(report, state_);
    if (verbose_)
        Write(CycleLine(ended_, report, nextIn));
    // Failed and rolled back cycles count too. With a limit of 3 the third call ends the program;
    // a limit of 0 ends it after the first cycle, as the test comes after the count.
    if (cycles_ && ended_ >= *cycles_) {
        ranOut_ = true;
        application_.Terminate();
    }
}

void RunControl::StateChanged(const SyncState& state) {
    state_ = state;
    application_.Notifier().Status(StatusLine(state).toStdString());
}

void RunControl::WriteMetrics(std::unique_ptr<MetricsFile> metrics) {
    metrics_ = std::move(metrics);
    // Written at once, without waiting for a cycle to end; the pointer must not be null.
    metrics_->Write();
}

void RunControl::StandbyBegan(const std::string& holder) {
    Write(StandbyNotice(holder));
}

void RunControl::Write(const QString& line) const {
    WriteErrorRecord(application_.Title(), line);
}

int RunControl::ExitCode() const {
    // A program that ends before its limit returns 0, however many errors it showed.
    return ranOut_ && application_.ErrorsShown() > 0 ? 3 : 0;
}

namespace {

QString Holder(const std::string& holder) {
    return holder.empty() ? QStringLiteral("another connection") : QString::fromStdString(holder);
}

// The text ends in "; " so that another table or the duration can follow directly.
QString TableLine(const QString& table, const TableCounts& counts) {
    return QStringLiteral("%1 kept %2, deleted %3, inserted %4%5; ")
        .arg(table)
        .arg(counts.kept)
        .arg(counts.deleted)
        .arg(counts.inserted)
        .arg(counts.rewritten ? QStringLiteral(" (rewritten)") : QString());
}

}  // namespace

QString StandbyNotice(const std::string& holder) {
    return QStringLiteral(
               "standby: another synchroniser (%1) is writing to the production database; this "
               "one writes nothing and takes over when it stops")
        .arg(Holder(holder));
}

QString CycleLine(int number, const std::optional<CycleReport>& report, int nextIn) {
    QString line = QStringLiteral("cycle %1: ").arg(number);
    // Conflict is tested before standby, and both before the plain report, so a report with both
    // flags reads as rolled back. No report at all means that the cycle failed.
    if (report && report->conflict) {
        line += QStringLiteral("rolled back by a conflict with another transaction");
        if (!report->node.empty())
            line += QStringLiteral(" on ") + QString::fromStdString(report->node);
        line += QStringLiteral("; next attempt in %1 ms").arg(nextIn);
    } else if (report && report->standby) {
        // The holder goes in last: each arg() fills the lowest marker left, so a "%1" inside the
        // name is not replaced.
        line += QStringLiteral("%1 pending lines; standby, %2 holds the production database")
                    .arg(report->lines)
                    .arg(Holder(report->holder));
    } else if (report) {
        line += QStringLiteral(
                    "%1 pending lines, %2 headers; added %3 articles, %4 orders, "
                    "%5 order lines; ")
                    .arg(report->lines)
                    .arg(report->headers)
                    .arg(report->articles)
                    .arg(report->orders)
                    .arg(report->orderLines);
        // A cycle that read no lines names no tables: "cycle 2: 0 pending lines, 0 headers; added
        // 0 articles, 0 orders, 0 order lines; 8 ms".
        if (report->lines > 0) {
            line += TableLine(QStringLiteral("pedidospendientes"), report->snapshot);
            if (report->headers > 0)
                line += TableLine(QStringLiteral("pedidostmp"), report->staging);
        }
        line += QStringLiteral("%1 ms").arg(static_cast<qlonglong>(report->duration.count()));
        if (!report->node.empty())
            line += QStringLiteral(" on ") + QString::fromStdString(report->node);
    } else {
        line += QStringLiteral("failed; next attempt in %1 ms").arg(nextIn);
    }
    return line;
}

}  // namespace zv::app
