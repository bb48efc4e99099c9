#include <cstdio>

#include "platform/error_output.h"
#include "platform/windows_service.h"

namespace zv {

// A service's standard error cannot be relied on: reopening it on the log fails under wine.
void WriteErrorOutput(std::string_view text) {
    if (RunningAsService()) {
        AppendToServiceLog(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace zv
