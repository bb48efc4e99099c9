#pragma once

namespace zv {

// Ends the process at once with `status`, leaving behind a thread that waits in a call no
// thread can cut short. No destructor runs; what the process holds closes with it. Under
// Windows' service manager the service is reported stopped with that status first, as at its
// normal end, so that the manager does not take it for a crash.
[[noreturn]] void EndProcessNow(int status);

}  // namespace zv
