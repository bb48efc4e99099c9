/*
 * Shows an error in a modal message box and blocks in a nested event loop until it is dismissed.
 */
#include "app/desktop/error_box.h"

#include <QMessageBox>

#include "app/setup/startup_error.h"

namespace zv::app {

void ExecErrorMessageBox(const QString& title, const QString& text, QWidget* owner) {
    // The box starts without text, so the message arrives when the format is already plain.
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void ShowApplicationError(const std::exception& error) {
    ExecErrorMessageBox(QStringLiteral("Application Error"),
                        QString::fromStdString(StartupErrorText(error)), nullptr);
}

}  // namespace zv::app
