/*
 * Refuses the service options on Linux: it names the option on stderr and returns the status for a
 * bad option, without calling the function that would run the program.
 */
#include "app/service_action.h"

#include <cstdio>

#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"

namespace zv::app {

int RunServiceAction(const Options& options, const std::string& program,
                     const std::function<int(TerminationSignals&)>&) {
    // Any action other than install or uninstall is reported as --service.
    const char* option = options.action == Options::Action::InstallService ? "--install-service"
                         : options.action == Options::Action::UninstallService
                             ? "--uninstall-service"
                             : "--service";
    Print(stderr, program + ": option '" + option +
                      "' is for Windows; on Linux systemd runs the program as a service "
                      "(see /usr/share/doc/zovudevoziz/doc/operating.md)\n");
    return Code(ExitStatus::BadOption);
}

}  // namespace zv::app
