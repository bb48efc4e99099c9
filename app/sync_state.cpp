/*
 * Renders a synchroniser state as short English texts, without changing it. StatusLine joins the
 * phase, last-cycle and next-cycle texts into one line, so a change of wording in those helpers
 * shows there too. The phase decides which fields are read: the holder counts only in standby, the
 * error only while retrying.
 */
#include "app/sync_state.h"

#include "app/error_text.h"

namespace zv::app {

QString PhaseText(const SyncState& state) {
    switch (state.phase) {
        case SyncState::Phase::Waiting:
            return QStringLiteral("waiting");
        case SyncState::Phase::Running:
            return QStringLiteral("running a cycle");
        case SyncState::Phase::Standby:
            return QStringLiteral("standby, %1 holds the production database")
                .arg(state.holder.isEmpty() ? QStringLiteral("another connection") : state.holder);
        case SyncState::Phase::Retrying:
            return QStringLiteral("retrying after an error: ") + state.error;
    }
    // Reached only if the phase holds a value outside the enumerators; the text is then empty.
    return {};
}

QString PhaseTitle(const SyncState& state) {
    if (state.phase == SyncState::Phase::Retrying)
        return QStringLiteral("retrying after an error");
    return PhaseText(state);
}

QString ErrorText(const SyncState& state) {
    if (state.phase != SyncState::Phase::Retrying)
        return QStringLiteral("none");
    // The format ends in a space that separates the time from the error; without a valid time the
    // error stands alone.
    const QString at = state.errorAt.isValid()
                           ? state.errorAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
                           : QString();
    return at + state.error;
}

QString LastCycleText(const SyncState& state) {
    if (!state.last)
        return QStringLiteral("none yet");
    const CycleReport& report = state.last->report;
    // Rows added sums three tables: 3 articles, 4 orders and 8 order lines give "15 rows added".
    QString text = QStringLiteral("%1, %2 lines and %3 headers read, %4 rows added")
                       .arg(state.last->at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                       .arg(report.lines)
                       .arg(report.headers)
                       .arg(report.articles + report.orders + report.orderLines);
    if (!report.node.empty())
        text += QStringLiteral(", on ") + QString::fromStdString(report.node);
    return text;
}

QString NextCycleText(const SyncState& state) {
    if (state.phase == SyncState::Phase::Running || !state.next.isValid())
        return QStringLiteral("now");
    return QStringLiteral("at ") + state.next.toString(QStringLiteral("HH:mm:ss"));
}

QString StatusLine(const SyncState& state) {
    const bool retrying = state.phase == SyncState::Phase::Retrying;
    // An error text can span several lines, so the phase text is flattened before the rest is
    // appended.
    QString line = OneLine(PhaseText(state));
    line += QStringLiteral("; last cycle: ") + LastCycleText(state);
    // A running cycle has no next time to announce, so this part is left out.
    if (state.phase != SyncState::Phase::Running)
        line += (retrying ? QStringLiteral("; next attempt ") : QStringLiteral("; next cycle ")) +
                NextCycleText(state);
    return line;
}

}  // namespace zv::app
