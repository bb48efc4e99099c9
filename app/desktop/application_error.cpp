#include "app/desktop/application_error.h"

#include "app/desktop/error_box.h"
#include "app/setup/startup_error.h"

namespace zv::app {

void ShowApplicationError(const std::exception& error, const void* startup) {
    ExecErrorMessageBox(QStringLiteral("Application Error"),
                        QString::fromStdString(StartupErrorText(error, startup)), nullptr);
}

}  // namespace zv::app
