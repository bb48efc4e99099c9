#pragma once

#include <string>

#include "platform/error.h"

namespace zv {

// Whether a client or server error number means that the link to the server is gone (the server
// went away, was shut down, or ended the session): the session cannot be used again.
bool LinkLostNumber(int number);

// Whether an error number means that the server rolled the transaction back for another one
// (a deadlock, or on a Galera cluster a certification conflict) or that the node cannot take
// statements yet: the work can be tried again.
bool ConflictNumber(int number);

// A node of a Galera cluster that is not yet part of the cluster's primary component.
constexpr int kNodeNotReady = 1047;  // ER_UNKNOWN_COM_ERROR, "WSREP has not yet prepared node"

// A failure the database server or client library reported, with its error number; its kind
// follows from the number.
class SqlError : public Error {
  public:
    SqlError(const std::string& message, int number)
        : Error(message, LinkLostNumber(number)   ? Kind::LinkLost
                         : ConflictNumber(number) ? Kind::Conflict
                                                  : Kind::Refused),
          number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

}  // namespace zv
