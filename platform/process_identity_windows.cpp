#include "platform/process_identity.h"
#include "platform/wide_text_windows.h"

namespace zv {

std::string ProcessIdentity() {
    // The DNS host name, as gethostname gives it on Linux.
    wchar_t host[256] = {};
    DWORD size = 256;
    const bool known = ::GetComputerNameExW(ComputerNameDnsHostname, host, &size) && size > 0;
    return (known ? Utf8FromWide(std::wstring_view(host, size)) : std::string("unknown host")) +
           " pid " + std::to_string(::GetCurrentProcessId());
}

}  // namespace zv
