#include <cstdio>
#include <exception>

#include "app/service_action.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "platform/wide_text_windows.h"
#include "platform/windows_service.h"

namespace zv::app {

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
                setup.arguments = {L"--service", L"--service-name", name};
                for (const std::string& argument : options.serviceArguments)
                    setup.arguments.push_back(WideFromUtf8(argument));
                InstallService(setup);
                Print(stdout, "Installed service " + options.serviceName + "; its errors go to " +
                                  Utf8FromWide(ServiceLogPath().wstring()) + "\n");
                return 0;
            }
            case Options::Action::UninstallService:
                UninstallService(name);
                Print(stdout, "Removed service " + options.serviceName + "\n");
                return 0;
            default:
                return RunAsService(name, run);
        }
    } catch (const std::exception& e) {
        Print(stderr, program + ": " + e.what() + "\n");
        return 1;
    }
}

}  // namespace zv::app
