#include "app/program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "app/commands/dry_run_command.h"
#include "app/run/headless.h"
#include "app/setup/application_title.h"
#include "app/setup/error_text.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/startup_error.h"
#include "app/commands/site_check_command.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/executable.h"
#include "platform/termination.h"

namespace zv::app {

namespace {

// Without a window: start-up, the synchroniser until a stop request; returns the exit status.
int Run(const Options& options) {
    // First, so that a stop request during a slow start-up still ends the program cleanly.
    TerminationSignals stopSignals;
    // The drivers and the client library still close down after this function.
    stopSignals.IgnoreWhenGone();
    std::unique_ptr<CodePage> ansi;
    try {
        ansi = std::make_unique<CodePage>(options.codePage);
    } catch (const Error& e) {
        throw OptionError(e.what());
    }
    const std::string title = ApplicationTitle(ExecutablePath().filename().string());
    return RunHeadless(options, *ansi, title, stopSignals);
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

int Main(int argc, char** argv, const DesktopRun& desktop) {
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

    if (desktop && !options.headless) {
        if (const std::optional<int> status = desktop(argc, argv, options, program))
            return *status;
    }
    try {
        return Run(options);
    } catch (const OptionError& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return 2;
    } catch (const std::exception& e) {
        WriteErrorRecord("Application Error",
                         StartupErrorText(e, reinterpret_cast<const void*>(&Run)));
        return 1;
    } catch (...) {
        WriteErrorRecord("Application Error",
                         StartupErrorText(std::runtime_error("Unknown exception"),
                                          reinterpret_cast<const void*>(&Run)));
        return 1;
    }
}

}  // namespace zv::app
