#pragma once

#include <functional>
#include <string>

#include "platform/termination.h"

namespace zv::app {

struct Options;

// --install-service, --uninstall-service and --service: Windows' service control manager. The
// service runs `run` with the stop signals the manager's stop reaches. Returns the exit status;
// on Linux each is refused (systemd runs the program there).
int RunServiceAction(const Options& options, const std::string& program,
                     const std::function<int(TerminationSignals&)>& run);

}  // namespace zv::app
