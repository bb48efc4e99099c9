#include "platform/service_notifier.h"

namespace zv {

// Windows' service control manager hears from the service seam (platform/windows_service.h),
// which reports running and stopped itself; here every call does nothing.
ServiceNotifier::ServiceNotifier() = default;
ServiceNotifier::~ServiceNotifier() = default;
void ServiceNotifier::Watchdog() {}
void ServiceNotifier::Send(const std::string&) {}

}  // namespace zv
