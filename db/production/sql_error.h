#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace zv {

// Whether a client or server error number means that the link to the server is gone (the server
// went away, was shut down, or ended the session): the session cannot be used again.
bool LinkLostNumber(int number);

// Whether an error number means that the server rolled the transaction back for another one
// (a deadlock, or on a Galera cluster a certification conflict): the work can be tried again.
bool ConflictNumber(int number);

// A node of a Galera cluster that is not yet part of the cluster's primary component.
constexpr int kNodeNotReady = 1047;  // ER_UNKNOWN_COM_ERROR, "WSREP has not yet prepared node"

// Whether an error number means that the server refused a statement for the content of a row it
// would write (a value out of range, too long or incorrect, a NULL where none may be, a
// duplicate key, a foreign key): leaving that row out lets the rest through.
bool DataNumber(int number);

// The kind of a failure on an open session, from its number and the server's text.
Error::Kind SessionErrorKind(int number, std::string_view text = {});
// The kind of a failure to connect: nothing was open to lose, and a TLS failure there is a
// certificate or a handshake refused, not a link that dropped.
Error::Kind ConnectErrorKind(int number);

// A failure the database server or client library reported, with its error number; its kind
// follows from the number unless the thrower knows better.
class SqlError : public Error {
  public:
    SqlError(const std::string& message, int number)
        : SqlError(message, number, SessionErrorKind(number, message)) {}
    SqlError(const std::string& message, int number, Kind kind)
        : Error(message, kind), number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

}  // namespace zv
