#pragma once

#include <string>

#include "platform/error.h"

namespace zv {

// A failure the database server or client library reported, with its error number.
class SqlError : public Error {
  public:
    SqlError(const std::string& message, int number) : Error(message), number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

}  // namespace zv
