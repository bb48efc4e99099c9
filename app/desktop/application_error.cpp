/*
 * Shows the text StartupErrorText makes of an escaped exception in an error box that no window
 * owns.
 */
#include "app/desktop/application_error.h"

#include "app/desktop/error_box.h"
#include "app/setup/startup_error.h"

namespace zv::app {

void ShowApplicationError(const std::exception& error) {
    ExecErrorMessageBox(QStringLiteral("Application Error"),
                        QString::fromStdString(StartupErrorText(error)), nullptr);
}

}  // namespace zv::app
