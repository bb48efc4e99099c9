/*
 * Installs or removes the Windows service, or runs the program as one. Installing stores the
 * arguments with which the service later starts, and these lead back to the branch that runs it.
 * Errors of all three end in one handler, except a config.ini that can't be read, which the
 * service's own function reports and turns into an exit status.
 */
#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/service_action.h"
#include "app/setup/application_title.h"
#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "config/config_file.h"
#include "platform/executable.h"
#include "platform/wide_text_windows.h"
#include "platform/windows_service.h"

namespace zv::app {

namespace {

// The service's log sits beside the config.ini it reads, named after the program: the
// installer's service writes to ProgramData, not to Program Files.
std::filesystem::path ServiceLog(const Options& options) {
    // An empty path means that no config file was named; the install message then shows
    // ServiceLogPath() instead.
    if (options.settings.configFile.empty())
        return {};
    const std::filesystem::path config(WideFromUtf8(options.settings.configFile));
    // The suffix is appended to the string, not to the path, which would add a separator. For
    // D:\data\config.ini and a program sync.exe this gives D:\data\sync.log.
    return config.parent_path() / ExecutablePath().stem().wstring().append(L".log");
}

}  // namespace

int RunServiceAction(const Options& options, const std::string& program,
                     const std::function<int(TerminationSignals&)>& run) {
    const std::wstring name = WideFromUtf8(options.serviceName);
    try {
        switch (options.action) {
            case Options::Action::InstallService: {
                ServiceSetup setup;
                setup.name = name;
                setup.description =
                    L"Copies pending customer orders from the ERP database "
                    L"into the production database.";
                // --service selects the default branch below at start, and the name is passed
                // along so that RunAsService gets the one installed here. The user's own arguments
                // follow.
                setup.arguments = {L"--service", L"--service-name", name};
                for (const std::string& argument : options.serviceArguments)
                    setup.arguments.push_back(WideFromUtf8(argument));
                // Throws before anything is printed, so the success message appears only for a
                // service that was installed.
                InstallService(setup);
                const std::filesystem::path log = ServiceLog(options);
                Print(stdout,
                      "Installed service " + options.serviceName + "; its errors go to " +
                          Utf8FromWide(log.empty() ? ServiceLogPath().wstring() : log.wstring()) +
                          "\n");
                return Code(ExitStatus::Done);
            }
            case Options::Action::UninstallService:
                UninstallService(name);
                Print(stdout, "Removed service " + options.serviceName + "\n");
                return Code(ExitStatus::Done);
            // Takes every action but the two above, so the caller must come here with a service
            // action only.
            default:
                return RunAsService(
                    name,
                    [&](TerminationSignals& stopSignals) {
                        // Without config.ini the service has nothing to do: it stops at once
                        // and its log says why, rather than retrying where nobody looks.
                        const std::string config = ConfigPath(options.settings);
                        try {
                            // The result is dropped: the call only finds out whether the file can
                            // be read, before `run` starts.
                            ReadConfigFile(config);
                        } catch (const std::exception& e) {
                            WriteErrorRecord(ApplicationTitle(ExecutablePath().filename().string()),
                                             config + ": " + e.what() +
                                                 "; the service does not run without "
                                                 "it (see config.ini.example)");
                            // Caught here and returned as the service's status, so the outer
                            // handler, which prints to stderr, doesn't see it.
                            return Code(ExitStatus::NotStarted);
                        }
                        return run(stopSignals);
                    },
                    ServiceLog(options));
        }
    } catch (const std::exception& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return Code(ExitStatus::NotStarted);
    }
}

}  // namespace zv::app
