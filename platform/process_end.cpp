/*
 * Ends the process through _Exit, which skips atexit handlers and static destructors.
 */
#include "platform/process_end.h"

#include <cstdlib>

namespace zv {

void EndProcessNow(int status) {
    std::_Exit(status);
}

}  // namespace zv
