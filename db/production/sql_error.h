#pragma once

#include <string>

#include "platform/error.h"

namespace zv {

// Whether a client or server error number means that the link to the server is gone (the server
// went away, was shut down, or ended the session): the session cannot be used again.
bool LinkLostNumber(int number);

// A failure the database server or client library reported, with its error number; its kind
// follows from the number.
class SqlError : public Error {
  public:
    SqlError(const std::string& message, int number)
        : Error(message, LinkLostNumber(number) ? Kind::LinkLost : Kind::Refused),
          number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

}  // namespace zv
