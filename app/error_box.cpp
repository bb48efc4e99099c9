/*
 * Presents errors either as a modal message box or as one-line records on standard error. Warnings
 * and headless errors both pass through WriteErrorRecord, which formats with ErrorRecord and
 * flushes at once.
 */
#include "app/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/error_text.h"

namespace zv::app {

void ExecErrorMessageBox(const QString& title, const QString& text, QWidget* owner) {
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void MessageErrorBox::Show(const QString& title, const QString& text) {
    // With no active window this is null, and the box opens without an owner.
    ExecErrorMessageBox(title, text, QApplication::activeWindow());
}

void StandardErrorBox::Show(const QString& title, const QString& text) {
    WriteErrorRecord(title, text);
}

void WriteErrorRecord(const QString& title, const QString& text) {
    const QByteArray record = ErrorRecord(title, text).toUtf8();
    std::fwrite(record.constData(), 1, static_cast<std::size_t>(record.size()), stderr);
    std::fflush(stderr);
}

void WriteWarning(const QString& title, const std::string& text) {
    WriteErrorRecord(title, QString::fromStdString("warning: " + text));
}

// Both parts lose their line breaks, so the final one is the only one: "A" and "x\ny" give "A: x
// y\n".
QString ErrorRecord(const QString& title, const QString& text) {
    return OneLine(title) + QStringLiteral(": ") + OneLine(text) + u'\n';
}

}  // namespace zv::app
