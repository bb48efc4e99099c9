/*
 * Reads server settings from the environment and returns the source, build and program paths that
 * macros fix at compile time.
 */
#include "tests/support/servers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace zv::test {

std::string ServerSetting(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty value passes and comes back as an empty string.
    if (value == nullptr) {
        throw std::runtime_error(
            std::string(name) +
            " is not set: start the private servers with scripts/servers start "
            "and source the file it names, or run scripts/test");
    }
    return value;
}

std::string SourceDir() {
    return ZV_SOURCE_DIR;
}
std::string BinaryDir() {
    return ZV_BINARY_DIR;
}
std::string Program() {
    return ZV_PROGRAM;
}

}  // namespace zv::test
