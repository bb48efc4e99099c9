#include "app/win32/window_run.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

#include "app/run/cycle_reporter.h"
#include "app/run/driver.h"
#include "app/run/notifier_status.h"
#include "app/run/synchroniser.h"
#include "app/setup/application_title.h"
#include "app/setup/error_text.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "app/win32/error_box.h"
#include "app/win32/window_front_end.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/executable.h"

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
    return started;
}

std::string Title() {
    return ApplicationTitle(ExecutablePath().filename().string());
}

// Start-up, then the message loop until the driver ends it; the exit status.
int Run(const Options& options, int showCommand) {
    std::unique_ptr<CodePage> ansi;
    try {
        ansi = std::make_unique<CodePage>(options.codePage);
    } catch (const Error& e) {
        throw OptionError(e.what());
    }
    const std::string title = Title();
    const auto warn = [&title](const std::string& text) { WriteWarning(title, text); };
    const Settings& settings = options.settings;
    CycleReporter control(title, options.verbose);
    if (!options.metricsFile.empty()) {
        control.WriteMetrics(
            std::make_unique<MetricsFile>(options.metricsFile, ConfigPath(settings), warn));
    }
    NotifierStatus service;
    WindowFrontEnd front(title, ShowCommandFor(options.show, showCommand));
    Synchroniser synchroniser(settings, *ansi, warn);
    // After what it drives: its worker is joined first.
    Driver driver(synchroniser, front, service, RulesFor(settings, options.cycles));
    front.Attach(driver);
    driver.Listen(control);
    driver.Start();
    return front.Exec();
}

}  // namespace

int RunWindow(const Options& options, const std::string& program, int showCommand) {
    try {
        return Run(options, showCommand);
    } catch (const OptionError& e) {
        // A window program's standard error is seen by nobody: the box says it too.
        Print(stderr, program + ": " + e.what() + "\n");
        ShowErrorBox(nullptr, Title(), ErrorBoxText(e.what()));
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
