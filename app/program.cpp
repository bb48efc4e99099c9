#include "app/program.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/application_error.h"
#include "app/application_title.h"
#include "app/display.h"
#include "app/dry_run_command.h"
#include "app/error_box.h"
#include "app/options.h"
#include "app/print.h"
#include "app/run_control.h"
#include "app/site_check_command.h"
#include "app/site_config.h"
#include "app/synchroniser.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/executable.h"
#include "platform/service_notifier.h"
#include "platform/termination.h"

namespace zv::app {

namespace {

// Start-up once the event loop's application object exists; returns the exit status.
int Run(const Options& options, bool desktop) {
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

    ServiceNotifier notifier;
    const QString title = ApplicationTitle(
        QFile::decodeName(QByteArray::fromStdString(ExecutablePath().filename().string())));
    MessageErrorBox messageBox;
    StandardErrorBox standardError;
    ErrorBox& box = desktop ? static_cast<ErrorBox&>(messageBox) : standardError;
    Application application(title, box, notifier);
    if (desktop) {
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/zovudevoziz/icon.png")));
        // Closing is the main window's business, never a side effect of the last box closing.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    QSocketNotifier stopRequest(stopSignals.ReadFd(), QSocketNotifier::Read);
    QObject::connect(&stopRequest, &QSocketNotifier::activated, &application, [&] {
        if (stopSignals.Drain())
            application.Terminate();
    });

    RunControl control(application, options.cycles, options.verbose);
    if (!options.metricsFile.empty()) {
        control.WriteMetrics(std::make_unique<MetricsFile>(
            options.metricsFile, ConfigPath(options.settings),
            [&](const std::string& text) { WriteWarning(title, text); }));
    }
    Settings settings = options.settings;
    settings.window = desktop;
    Synchroniser synchroniser(application, *ansi, std::move(settings), &control);

    // A stop request seen while the start-up's error box was open ends it here.
    if (!application.Terminated()) {
        synchroniser.Show(options.show);
        // The window or the headless loop is up once the loop takes its first event.
        QMetaObject::invokeMethod(
            &application, [&notifier] { notifier.Ready(); }, Qt::QueuedConnection);
        QCoreApplication::exec();
    }
    return control.ExitCode();
}

// --check and --dry-run: once, without an event loop or a window; returns the exit status.
int RunOnce(const Options& options, const std::string& program) {
    std::unique_ptr<CodePage> ansi;
    try {
        ansi = std::make_unique<CodePage>(options.codePage);
    } catch (const Error& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return 2;
    }
    try {
        if (options.action == Options::Action::Check)
            return RunSiteCheck(options, *ansi, stdout);
        return RunDryRun(options, *ansi, program, stdout, stderr);
    } catch (const std::exception& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return 1;
    }
}

}  // namespace

int Main(int argc, char** argv) {
    const std::string program =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "zovudevoziz";
    Options options;
    try {
        options = ParseOptions(
            std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
    } catch (const OptionError& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return 2;
    }
    if (options.action == Options::Action::Help) {
        Print(stdout, UsageText(program));
        return 0;
    }
    if (options.action == Options::Action::Version) {
        Print(stdout, VersionText(program));
        return 0;
    }
    if (options.action == Options::Action::Check || options.action == Options::Action::DryRun)
        return RunOnce(options, program);

    // Decided before Qt starts: its GUI side aborts the process when it cannot open a display.
    DisplayChoice display;
    if (!options.headless) {
        display = ChooseDisplay(std::getenv, OpenDisplay);
        if (!display.available && !display.unreachable.empty()) {
            Print(stderr, program + ": cannot open display " + display.unreachable +
                              "; running without a window\n");
        }
    }
    const bool desktop = display.available;
    // Qt sees no option of ours, only the platform that answered; it keeps references to both.
    std::string platformOption = "-platform";
    std::vector<char*> qtArgv = {argc > 0 ? argv[0] : const_cast<char*>("zovudevoziz")};
    if (!display.platform.empty()) {
        qtArgv.push_back(platformOption.data());
        qtArgv.push_back(display.platform.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    std::unique_ptr<QCoreApplication> qt;
    if (desktop) {
        qt = std::make_unique<QApplication>(qtArgc, qtArgv.data());
    } else {
        qt = std::make_unique<QCoreApplication>(qtArgc, qtArgv.data());
    }
    try {
        return Run(options, desktop);
    } catch (const OptionError& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return 2;
    } catch (const std::exception& e) {
        ShowApplicationError(desktop, e, reinterpret_cast<const void*>(&Run));
        return 1;
    } catch (...) {
        ShowApplicationError(desktop, std::runtime_error("Unknown exception"),
                             reinterpret_cast<const void*>(&Run));
        return 1;
    }
}

}  // namespace zv::app
