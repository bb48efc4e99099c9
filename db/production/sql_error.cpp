#include "db/production/sql_error.h"

#include <errmsg.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace zv {

namespace {

// Server errors that end the session; not in the client's headers.
constexpr int kServerShutdown = 1053;    // ER_SERVER_SHUTDOWN
constexpr int kConnectionKilled = 1927;  // ER_CONNECTION_KILLED (MariaDB)
constexpr int kClientInactivity = 4031;  // ER_CLIENT_INTERACTION_TIMEOUT (MySQL 8)

// A TLS link that drops mid-statement reports its own error, whatever the library's wording.
// A row's content refused in strict mode: out of range (1264), too long (1406), truncated
// (1265), an incorrect value (1292, 1366), a NULL (1048) or a missing value (1364), a division by
// zero (1365), a duplicate key (1062, 1586), a foreign key (1216, 1217, 1451, 1452), a check
// constraint (3819 MySQL, 4025 MariaDB).
constexpr std::array kData = {1048, 1062, 1216, 1217, 1264, 1265, 1292, 1364,
                              1365, 1366, 1406, 1451, 1452, 1586, 3819, 4025};

// A Galera node cut off from its primary component in the middle of a transaction answers
// ER_ERROR_DURING_COMMIT with this text rather than 1047.
constexpr int kErrorDuringCommit = 1180;
constexpr std::string_view kNotPrimary = "Not connected to Primary Component";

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

bool DataNumber(int number) {
    return std::ranges::find(kData, number) != kData.end();
}

Error::Kind SessionErrorKind(int number, std::string_view text) {
    if (LinkLostNumber(number))
        return Error::Kind::LinkLost;
    if (ConflictNumber(number))
        return Error::Kind::Conflict;
    if (number == kNodeNotReady ||
        (number == kErrorDuringCommit && text.find(kNotPrimary) != std::string_view::npos))
        return Error::Kind::Unavailable;
    if (DataNumber(number))
        return Error::Kind::BadData;
    return Error::Kind::Refused;
}

Error::Kind ConnectErrorKind(int number) {
    if (number == CR_SSL_CONNECTION_ERROR)
        return Error::Kind::Refused;
    return SessionErrorKind(number);
}

}  // namespace zv
