#include "db/production/lost_link.h"

#include <errmsg.h>

#include <algorithm>
#include <array>

#include "db/production/sql_error.h"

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

bool LinkLost(const std::exception& error) {
    const auto* sql = dynamic_cast<const SqlError*>(&error);
    return sql != nullptr && std::ranges::find(kLost, sql->Number()) != kLost.end();
}

}  // namespace zv
