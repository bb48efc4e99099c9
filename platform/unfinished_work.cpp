/*
 * Flushes the message before aborting, since abort need not flush or close streams.
 */
#include "platform/unfinished_work.h"

#include <cstdio>
#include <cstdlib>

namespace zv {

void ProgrammingError(const char* what) noexcept {
    std::fprintf(stderr, "zovudevoziz: programming error: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace zv
