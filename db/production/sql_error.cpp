#include "db/production/sql_error.h"

#include <errmsg.h>

#include <algorithm>
#include <array>

namespace zv {

namespace {

// Server errors that end the session; not in the client's headers.
constexpr int kServerShutdown = 1053;    // ER_SERVER_SHUTDOWN
constexpr int kConnectionKilled = 1927;  // ER_CONNECTION_KILLED (MariaDB)
constexpr int kClientInactivity = 4031;  // ER_CLIENT_INTERACTION_TIMEOUT (MySQL 8)

// A TLS link that drops mid-statement reports its own error, whatever the library's wording.
constexpr std::array kLost = {CR_SERVER_GONE_ERROR,    CR_SERVER_LOST,  CR_SERVER_LOST_EXTENDED,
                              CR_SSL_CONNECTION_ERROR, kServerShutdown, kConnectionKilled,
                              kClientInactivity};

}  // namespace

bool LinkLostNumber(int number) {
    return std::ranges::find(kLost, number) != kLost.end();
}

bool ConflictNumber(int number) {
    constexpr int kDeadlock = 1213;  // ER_LOCK_DEADLOCK, also a lost certification
    return number == kDeadlock;
}

Error::Kind SessionErrorKind(int number) {
    if (LinkLostNumber(number))
        return Error::Kind::LinkLost;
    if (ConflictNumber(number))
        return Error::Kind::Conflict;
    if (number == kNodeNotReady)
        return Error::Kind::Unavailable;
    return Error::Kind::Refused;
}

Error::Kind ConnectErrorKind(int number) {
    if (number == CR_SSL_CONNECTION_ERROR)
        return Error::Kind::Refused;
    return SessionErrorKind(number);
}

}  // namespace zv
