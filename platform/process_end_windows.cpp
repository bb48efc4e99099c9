/*
 * Reports the stop first when running as a service, since _Exit never returns.
 */
#include "platform/process_end.h"

#include <cstdlib>

#include "platform/windows_service.h"

namespace zv {

void EndProcessNow(int status) {
    if (RunningAsService())
        ReportServiceStopped(status);
    std::_Exit(status);
}

}  // namespace zv
