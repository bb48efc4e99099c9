#pragma once

#include <stdexcept>
#include <string>

namespace zv {

// Every failure the user sees; what() is the exact text of the error box.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failure the database server or client library reported, with its error number.
class SqlError : public Error {
  public:
    SqlError(const std::string& message, int number) : Error(message), number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

}  // namespace zv
