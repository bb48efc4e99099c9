#include "app/run_control.h"

#include <cstdio>

#include "app/application.h"
#include "app/error_box.h"
#include "platform/service_notifier.h"

namespace zv::app {

RunControl::RunControl(Application& application, std::optional<int> cycles, bool verbose)
    : application_(application), cycles_(cycles), verbose_(verbose) {}

void RunControl::CycleEnded(const std::optional<CycleSummary>& summary, bool timerEnabled) {
    ++ended_;
    const QString line = CycleLine(ended_, summary, timerEnabled);
    application_.Notifier().Status(line.toStdString());
    if (verbose_) {
        const QByteArray record = ErrorRecord(application_.Title(), line).toUtf8();
        std::fwrite(record.constData(), 1, static_cast<std::size_t>(record.size()), stderr);
        std::fflush(stderr);
    }
    if (cycles_ && (ended_ >= *cycles_ || !timerEnabled)) {
        ranOut_ = true;
        application_.Terminate();
    }
}

int RunControl::ExitCode() const {
    return ranOut_ && application_.ErrorsShown() > 0 ? 3 : 0;
}

namespace {

QString TableLine(const QString& table, const TableCounts& counts) {
    return QStringLiteral("%1 kept %2, deleted %3, inserted %4%5; ")
        .arg(table)
        .arg(counts.kept)
        .arg(counts.deleted)
        .arg(counts.inserted)
        .arg(counts.rewritten ? QStringLiteral(" (rewritten)") : QString());
}

}  // namespace

QString CycleLine(int number, const std::optional<CycleSummary>& summary, bool timerEnabled) {
    QString line = QStringLiteral("cycle %1: ").arg(number);
    if (summary) {
        line += QStringLiteral(
                    "%1 pending lines, %2 headers; added %3 articles, %4 orders, "
                    "%5 order lines; ")
                    .arg(summary->lines)
                    .arg(summary->headers)
                    .arg(summary->articles)
                    .arg(summary->orders)
                    .arg(summary->orderLines);
        if (summary->reachedEnd) {
            line += TableLine(QStringLiteral("pedidospendientes"), summary->snapshot);
            if (summary->headers > 0)
                line += TableLine(QStringLiteral("pedidostmp"), summary->staging);
        }
        line += QStringLiteral("%1 ms").arg(static_cast<qlonglong>(summary->duration.count()));
    } else {
        line += QStringLiteral("failed");
    }
    if (!timerEnabled)
        line += QStringLiteral("; timer off");
    return line;
}

}  // namespace zv::app
