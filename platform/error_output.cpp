/*
 * Writes the bytes to standard error and flushes them before returning.
 */
#include "platform/error_output.h"

#include <cstdio>

namespace zv {

void WriteErrorOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace zv
