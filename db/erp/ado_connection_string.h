#pragma once

#include <string>
#include <string_view>

namespace zv {

// The ERP connection string as the ODBC driver manager takes it. A configured string that
// names Driver, DSN or FileDSN is already ODBC and passes unchanged, but for FreeTDS's driver
// the protocol version the translation gives it when it names none; otherwise it is read as an
// ADO string for a SQL Server provider and rewritten for the ODBC driver `erpDriver`.
// Throws zv::Error for a malformed string or a provider that is not a SQL Server one; the
// message names at most a keyword or the provider, never a value that could be a secret.
std::string OdbcConnectionString(std::string_view configured, std::string_view erpDriver);

}  // namespace zv
