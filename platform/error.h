#pragma once

#include <stdexcept>

namespace zv {

// Every failure the user sees; what() is the exact text of the error box.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace zv
