#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/setup/settings.h"
#include "sync/order_key.h"

namespace zv::app {

// How the window is first shown, standing for the show command a shortcut passes on Windows.
enum class ShowCommand { Normal, Minimized, Maximized };

// What the command line configures beyond config.ini.
struct Options {
    // Every option at its default, which the option table declares.
    Options();

    // Check, DryRun, PrintGrants and Explain are one-shot runs: they do their work once, without
    // a window, and end. InstallService and UninstallService change the system's services and
    // end; Service runs the synchroniser under Windows' service control manager.
    enum class Action {
        Run,
        Help,
        Version,
        Check,
        DryRun,
        PrintGrants,
        Explain,
        InstallService,
        UninstallService,
        Service
    };
    Action action = Action::Run;

    Settings settings;  // filled in place: the synchroniser takes it as it is
    bool headless = false;
    std::optional<int> cycles;  // end after this many cycles
    std::string codePage;
    bool verbose = false;
    ShowCommand show = ShowCommand::Normal;
    std::string metricsFile;  // empty: none written
    std::string serviceName;
    std::string grantsFor;                 // --print-grants: USER@HOST; empty: from config.ini
    std::optional<OrderKey> explainOrder;  // --explain
    // The options an installed service runs with, as given, with paths made absolute: a
    // service does not start in the directory it was installed from.
    std::vector<std::string> serviceArguments;
};

// A command line that cannot be run; what() is one line for standard error.
struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments after the program name, read by the option table.
Options ParseOptions(std::span<const char* const> args);

// --help and --version texts, each ending in a line break.
std::string UsageText(const std::string& program);
std::string VersionText(const std::string& program);

}  // namespace zv::app
