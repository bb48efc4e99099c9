#include "app/desktop/error_box.h"

#include <QMessageBox>

namespace zv::app {

void ExecErrorMessageBox(const QString& title, const QString& text, QWidget* owner) {
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace zv::app
