#include "app/desktop/desktop_run.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/desktop/application_error.h"
#include "app/desktop/desktop.h"
#include "app/desktop/display.h"
#include "app/setup/application_title.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/executable.h"
#include "platform/termination.h"

namespace zv::app {

namespace {

// Start-up once the event loop's application object exists; returns the exit status.
int Run(const Options& options) {
    // First, so that a stop request during a slow start-up still ends the program cleanly.
    TerminationSignals stopSignals;
    // Qt, the drivers and the client library still close down after this function.
    stopSignals.IgnoreWhenGone();
    std::unique_ptr<CodePage> ansi;
    try {
        ansi = std::make_unique<CodePage>(options.codePage);
    } catch (const Error& e) {
        throw OptionError(e.what());
    }
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/zovudevoziz/icon.png")));
    // Closing is the window's business, never a side effect of the last box closing.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Desktop desktop(options, *ansi, ApplicationTitle(ExecutablePath().filename().string()));
    return desktop.Exec(stopSignals);
}

}  // namespace

std::optional<int> RunDesktop(int argc, char** argv, const Options& options,
                              const std::string& program) {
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
    try {
        return Run(options);
    } catch (const OptionError& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return 2;
    } catch (const std::exception& e) {
        ShowApplicationError(e, reinterpret_cast<const void*>(&Run));
        return 1;
    } catch (...) {
        ShowApplicationError(std::runtime_error("Unknown exception"),
                             reinterpret_cast<const void*>(&Run));
        return 1;
    }
}

}  // namespace zv::app
