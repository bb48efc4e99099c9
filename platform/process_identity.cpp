/*
 * Builds the identity from host name and process id.
 */
#include "platform/process_identity.h"

#include <unistd.h>

#include <climits>

namespace zv {

std::string ProcessIdentity() {
    char host[HOST_NAME_MAX + 1] = {};
    // The last byte stays zero, so a name of full length is still terminated.
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string(host[0] ? host : "unknown host") + " pid " + std::to_string(getpid());
}

}  // namespace zv
