#include "app/desktop/qt_run.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/desktop/display.h"
#include "app/desktop/error_box.h"
#include "app/desktop/qt_front_end.h"
#include "app/run/record_log.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/startup_error.h"
#include "platform/termination.h"

namespace zv::app {

std::optional<int> RunQtWindow(int argc, char** argv, const Options& options,
                               const std::string& program, const std::string& title,
                               const RunAround& run) {
    // Decided before Qt starts: its GUI side aborts the process when it cannot open a display.
    const DisplayChoice display = ChooseDisplay(std::getenv, OpenDisplay);
    if (!display.available) {
        if (!display.unreachable.empty()) {
            Print(stderr, program + ": cannot open display " + display.unreachable +
                              "; running without a window\n");
        }
        return std::nullopt;
    }
    // Qt sees no option of ours, only the platform that answered; it keeps references to both.
    std::string platformOption = "-platform";
    std::string platform = display.platform;
    std::vector<char*> qtArgv = {argc > 0 ? argv[0] : const_cast<char*>("zovudevoziz")};
    if (!platform.empty()) {
        qtArgv.push_back(platformOption.data());
        qtArgv.push_back(platform.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication qt(qtArgc, qtArgv.data());
    const RecordLog log(title, WindowLogFile(title));
    return Guarded(
        [&] {
            // First, so that a stop request during a slow start-up still ends the program
            // cleanly.
            TerminationSignals stopSignals;
            // Qt, the drivers and the client library still close down after this function.
            stopSignals.IgnoreWhenGone();
            QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/zovudevoziz/icon.png")));
            // Closing is the window's business, never a side effect of the last box closing.
            QGuiApplication::setQuitOnLastWindowClosed(false);
            QtFrontEnd front(log, options.show, stopSignals);
            return run(front, log);
        },
        [&](ExitStatus status, const std::exception& e) {
            if (status == ExitStatus::BadOption) {
                Print(stderr, program + ": " + e.what() + "\n");
            } else {
                RecordLog("Application Error", log.File()).Error(StartupErrorText(e));
                ShowApplicationError(e);
            }
        });
}

}  // namespace zv::app
