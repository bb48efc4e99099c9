#pragma once

// Windows only: the program as a Windows service, installed with the service control manager
// and run under it. A stop (or the system shutting down) reaches the program through the same
// TerminationSignals that Ctrl-C reaches in a console, so the body is the console's own.
//
// Where errors go: a service has no console, so while it runs its standard error (every line
// the program writes there) and the service's own lines (started, stopped, failures) are
// appended to a log file: ServiceLogPath().
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/termination.h"

namespace zv {

struct ServiceSetup {
    std::wstring name;         // the service's name for sc.exe and net start, e.g. L"zovudevoziz"
    std::wstring displayName;  // as the Services window lists it; the name when empty
    std::wstring description;
    // Appended, each quoted as needed, to the running executable's path on the service's
    // command line.
    std::vector<std::wstring> arguments;
    bool automaticStart = true;  // started with the system; else only on demand
};

// Registers the running executable as a service of its own process, run as LocalSystem.
// Throws zv::Error "Cannot install service NAME: REASON" (no rights, already there, ...).
void InstallService(const ServiceSetup& setup);

// Stops the service when it runs (waiting up to `wait` for it to stop) and removes it.
// Throws zv::Error "Cannot uninstall service NAME: REASON".
void UninstallService(const std::wstring& name,
                      std::chrono::milliseconds wait = std::chrono::seconds(30));

// Runs `body` as the service `name` under the service control manager, which must have started
// this process: reports running, hands `body` the stop signals (a stop request from the
// manager is a Request on them), and reports stopped with `body`'s result as the service's
// exit code once it returns. Returns that result. Throws zv::Error when the process was not
// started as a service or the manager refuses it. Its errors go to `log`; empty: beside the
// executable.
int RunAsService(const std::wstring& name, const std::function<int(TerminationSignals&)>& body,
                 const std::filesystem::path& log = {});

// The file the running service's errors go to; without one, the executable's path with ".log"
// for its extension.
std::filesystem::path ServiceLogPath();

// True while this process runs a service (inside RunAsService's body).
bool RunningAsService();

// Reports the running service stopped with `exitCode` from inside its body, for a body that
// ends the process instead of returning (EndProcessNow); the service's last report.
void ReportServiceStopped(int exitCode);

// Appends `text` to ServiceLogPath(), each of its lines after the local time; nothing when the
// file cannot be opened (there is nowhere left to tell).
void AppendToServiceLog(std::string_view text);

// `argument` quoted for a Windows command line so that CommandLineToArgvW gives it back.
std::wstring QuotedArgument(const std::wstring& argument);

}  // namespace zv
