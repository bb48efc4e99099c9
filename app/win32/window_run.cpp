/*
 * Builds the log and the front end around one run and turns a failure into messages the user can
 * see. Guarded gets two functions: the first makes the front end and runs, the second reports an
 * exception by its status. The front end is made inside the first, so that a failure to create it
 * is reported too.
 */
#include "app/win32/window_run.h"

#include <windows.h>

#include "app/run/record_log.h"
#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/startup_error.h"
#include "app/win32/error_box.h"
#include "app/win32/win32_front_end.h"

namespace zv::app {

namespace {

// --minimized and --maximized before the show command the program was started with.
int ShowCommandFor(ShowCommand show, int started) {
    switch (show) {
        case ShowCommand::Minimized:
            return SW_SHOWMINNOACTIVE;
        case ShowCommand::Maximized:
            return SW_SHOWMAXIMIZED;
        case ShowCommand::Normal:
            break;
    }
    // Normal leaves the choice to whoever started the program: SW_SHOWMAXIMIZED passed in comes
    // out unchanged.
    return started;
}

}  // namespace

int RunWindow(const Options& options, const std::string& program, const std::string& title,
              int showCommand, const RunAround& run) {
    const RecordLog log(title, WindowLogFile(title));
    return Guarded(
        [&] {
            Win32FrontEnd front(log, ShowCommandFor(options.show, showCommand));
            return run(front, log);
        },
        [&](ExitStatus status, const std::exception& e) {
            if (status == ExitStatus::BadOption) {
                // A window program's standard error is seen by nobody: the box says it too.
                Print(stderr, program + ": " + e.what() + "\n");
                ShowErrorBox(nullptr, title, ErrorBoxText(e.what()));
            } else {
                // A second log under another title, given the same file as `log`.
                RecordLog("Application Error", log.File()).Error(StartupErrorText(e));
                ShowApplicationError(e);
            }
        });
}

}  // namespace zv::app
