#pragma once

#include <exception>

namespace zv {

// Whether an error of the production connection means that the link to the server is gone (the
// server went away, was shut down, or ended the session): the session cannot be used again and
// the connection has to be opened anew.
bool LinkLost(const std::exception& error);

}  // namespace zv
