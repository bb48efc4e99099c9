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
#include "app/run/headless_front_end.h"
#include "app/run/record_log.h"
#include "app/run/synchroniser.h"
#include "app/service_action.h"
#include "app/setup/application_title.h"
#include "app/setup/code_page_option.h"
#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/startup_error.h"
#include "platform/code_page.h"
#include "platform/error_output.h"
#include "platform/executable.h"
#include "platform/termination.h"

namespace zv::app {

namespace {

// The application title; the program's name when the executable's path cannot be read.
std::string Title(const std::string& program) {
    try {
        return ApplicationTitle(ExecutablePath().filename().string());
    } catch (const std::exception&) {
        return ApplicationTitle(program);
    }
}

// A start-up that failed, told without a window: a bad option in one line, any other error as
// the record of the "Application Error" box.
void TellStartupFailure(const std::string& program, ExitStatus status, const std::exception& e) {
    if (status == ExitStatus::BadOption)
        WriteErrorOutput(program + ": " + e.what() + "\n");
    else
        WriteErrorRecord("Application Error", StartupErrorText(e));
}

// The run around `front` with the real synchroniser.
int RunAroundFrontEnd(const Options& options, FrontEndLoop& front, const RecordLog& log) {
    const std::unique_ptr<CodePage> ansi = OpenCodePage(options.codePage);
    Synchroniser synchroniser(options.settings, *ansi,
                              [&log](const std::string& text) { log.Warning(text); });
    return RunSynchroniser(options, log, synchroniser, front);
}

// Without a window, until a stop request on `stopSignals`; failures told as records. Returns
// the exit status.
int RunHeadless(const Options& options, const std::string& program, const std::string& title,
                TerminationSignals& stopSignals) {
    return Guarded(
        [&] {
            const RecordLog log(title);
            HeadlessFrontEnd front(log, stopSignals);
            return RunAroundFrontEnd(options, front, log);
        },
        [&](ExitStatus status, const std::exception& e) {
            TellStartupFailure(program, status, e);
        });
}

// --check, --dry-run, --print-grants and --explain: once, without an event loop or a window;
// returns the exit status.
int RunOnce(const Options& options, const std::string& program) {
    return Guarded(
        [&] {
            const std::unique_ptr<CodePage> ansi = OpenCodePage(options.codePage);
            if (options.action == Options::Action::Check)
                return RunSiteCheck(options, *ansi, stdout);
            if (options.action == Options::Action::PrintGrants)
                return RunPrintGrants(options, *ansi, program, stdout, stderr);
            if (options.action == Options::Action::Explain)
                return RunExplain(options, *ansi, program, stdout, stderr);
            return RunDryRun(options, *ansi, program, stdout, stderr);
        },
        [&](ExitStatus, const std::exception& e) {
            Print(stderr, program + ": " + e.what() + "\n");
        });
}

}  // namespace

int Main(int argc, char** argv, const WindowRun& window) {
    const std::string program =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "zovudevoziz";
    Options options;
    try {
        options = ParseOptions(
            std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
    } catch (const OptionError& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return Code(ExitStatus::BadOption);
    }
    if (options.action == Options::Action::Help) {
        Print(stdout, UsageText(program));
        return Code(ExitStatus::Done);
    }
    if (options.action == Options::Action::Version) {
        Print(stdout, VersionText(program));
        return Code(ExitStatus::Done);
    }
    const std::string title = Title(program);
    if (options.action == Options::Action::Check || options.action == Options::Action::DryRun ||
        options.action == Options::Action::PrintGrants ||
        options.action == Options::Action::Explain)
        return RunOnce(options, program);

    if (options.action == Options::Action::InstallService ||
        options.action == Options::Action::UninstallService ||
        options.action == Options::Action::Service) {
        return RunServiceAction(options, program, [&](TerminationSignals& stopSignals) {
            return RunHeadless(options, program, title, stopSignals);
        });
    }

    if (window && !options.headless) {
        const RunAround run = [&options](FrontEndLoop& front, const RecordLog& log) {
            return RunAroundFrontEnd(options, front, log);
        };
        if (const std::optional<int> status = window(argc, argv, options, program, title, run))
            return *status;
    }
    std::unique_ptr<TerminationSignals> stopSignals;
    const int failed = Guarded(
        [&] {
            // First, so that a stop request during a slow start-up still ends the program
            // cleanly.
            stopSignals = std::make_unique<TerminationSignals>();
            return Code(ExitStatus::Done);
        },
        [&](ExitStatus status, const std::exception& e) {
            TellStartupFailure(program, status, e);
        });
    if (!stopSignals)
        return failed;
    // The drivers and the client library still close down after this function.
    stopSignals->IgnoreWhenGone();
    return RunHeadless(options, program, title, *stopSignals);
}

}  // namespace zv::app
