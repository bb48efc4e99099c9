#include "app/program.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "app/commands/dry_run_command.h"
#include "app/commands/explain_command.h"
#include "app/commands/print_grants_command.h"
#include "app/commands/site_check_command.h"
#include "app/run/headless.h"
#include "app/service_action.h"
#include "app/setup/application_title.h"
#include "app/setup/error_text.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/startup_error.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/error_output.h"
#include "platform/executable.h"
#include "platform/termination.h"

namespace zv::app {

namespace {

// Without a window: start-up, the synchroniser until a stop request on `stopSignals`; returns
// the exit status.
int Run(const Options& options, TerminationSignals& stopSignals) {
    std::unique_ptr<CodePage> ansi;
    try {
        ansi = std::make_unique<CodePage>(options.codePage);
    } catch (const Error& e) {
        throw OptionError(e.what());
    }
    const std::string title = ApplicationTitle(ExecutablePath().filename().string());
    return RunHeadless(options, *ansi, title, stopSignals);
}

// Run, its failures told as records; returns the exit status.
int RunReported(const Options& options, const std::string& program,
                TerminationSignals& stopSignals) {
    try {
        return Run(options, stopSignals);
    } catch (const OptionError& e) {
        WriteErrorOutput(program + ": " + e.what() + "\n");
        return 2;
    } catch (const std::exception& e) {
        WriteErrorRecord("Application Error",
                         StartupErrorText(e, reinterpret_cast<const void*>(&RunReported)));
        return 1;
    } catch (...) {
        WriteErrorRecord("Application Error",
                         StartupErrorText(std::runtime_error("Unknown exception"),
                                          reinterpret_cast<const void*>(&RunReported)));
        return 1;
    }
}

// --check, --dry-run, --print-grants and --explain: once, without an event loop or a window;
// returns the exit status.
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
        if (options.action == Options::Action::PrintGrants)
            return RunPrintGrants(options, *ansi, program, stdout, stderr);
        if (options.action == Options::Action::Explain)
            return RunExplain(options, *ansi, program, stdout, stderr);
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
    if (options.action == Options::Action::Check || options.action == Options::Action::DryRun ||
        options.action == Options::Action::PrintGrants ||
        options.action == Options::Action::Explain)
        return RunOnce(options, program);

    if (options.action == Options::Action::InstallService ||
        options.action == Options::Action::UninstallService ||
        options.action == Options::Action::Service) {
        return RunServiceAction(options, program, [&](TerminationSignals& stopSignals) {
            return RunReported(options, program, stopSignals);
        });
    }

    if (desktop && !options.headless) {
        if (const std::optional<int> status = desktop(argc, argv, options, program))
            return *status;
    }
    std::unique_ptr<TerminationSignals> stopSignals;
    try {
        // First, so that a stop request during a slow start-up still ends the program cleanly.
        stopSignals = std::make_unique<TerminationSignals>();
    } catch (const std::exception& e) {
        WriteErrorRecord("Application Error",
                         StartupErrorText(e, reinterpret_cast<const void*>(&RunReported)));
        return 1;
    }
    // The drivers and the client library still close down after this function.
    stopSignals->IgnoreWhenGone();
    return RunReported(options, program, *stopSignals);
}

}  // namespace zv::app
