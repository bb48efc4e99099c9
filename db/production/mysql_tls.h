#pragma once

#include <mysql.h>

#include <string>

#include "db/production/client_library.h"
#include "db/production/tls_settings.h"

namespace zv {

// Sets the TLS options on a handle that has not connected yet. Throws zv::Error when the
// library at `location` lacks an entry point or an option that the mode needs; "preferred"
// then leaves the library's own default.
void ApplyTls(const MysqlApi& api, MYSQL* mysql, const MysqlTls& tls, const std::string& location);

// After the connect: throws zv::SqlError, as the library does for a verifying mode, when the
// mode requires TLS and the server did not take it up. Connector/C 3.3 lets such a link go on
// in plain text unless it is to check the host name.
void CheckTls(const MysqlApi& api, MYSQL* mysql, const MysqlTls& tls);

}  // namespace zv
