#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The ERP connection string as the ODBC driver manager takes it. A configured string that
// names Driver, DSN or FileDSN is already ODBC and passes unchanged; otherwise it is read as an
// ADO string for a SQL Server provider and rewritten for the ODBC driver `erpDriver`.
// Throws zv::Error for a malformed string or a provider that is not a SQL Server one; the
// message names at most a keyword or the provider, never a value that could be a secret.
std::string OdbcConnectionString(std::string_view configured, std::string_view erpDriver);

struct ConnectionAttribute {
    std::string keyword;
    std::string value;
};

// The keyword/value pairs of an ODBC connection string, braces removed. Never throws: an
// unterminated brace runs to the end of the text.
std::vector<ConnectionAttribute> ParseOdbcConnectionString(std::string_view text);

// `value` in ODBC braces, '}' doubled, so that it cannot end early or add a keyword.
std::string Braced(std::string_view value);

// The values of an ODBC connection string that must never be shown (passwords).
std::vector<std::string> ConnectionSecrets(std::string_view odbc);

}  // namespace zv
