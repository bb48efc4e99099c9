#pragma once

#include <string>

namespace zv {

// This process as other synchronisers see it: "<host name> pid <pid>".
std::string ProcessIdentity();

}  // namespace zv
