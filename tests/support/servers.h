#pragma once

#include <string>

namespace zv::test {

// A setting of the private servers that `scripts/servers start` publishes as an environment
// variable (ZV_MYSQL_PORT, ZV_ERP_CONNECTION, ...). Fails the running test when it is missing,
// since a test that needs a server must never pass without one.
std::string ServerSetting(const char* name);

// Root of the source tree and the build tree, for scripts and the built binary.
std::string SourceDir();
std::string BinaryDir();
// The built program without the window.
std::string Program();

}  // namespace zv::test
