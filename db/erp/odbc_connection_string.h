#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct ConnectionAttribute {
    std::string keyword;
    std::string value;
};

// The keyword/value pairs of an ODBC connection string, braces removed. Never throws: an
// unterminated brace runs to the end of the text.
std::vector<ConnectionAttribute> ParseOdbcConnectionString(std::string_view text);

// The login (UID) an ODBC connection string names; "" when it names none (Windows
// authentication).
std::string ConnectionLogin(std::string_view odbc);

// `value` in ODBC braces, '}' doubled, so that it cannot end early or add a keyword.
std::string Braced(std::string_view value);

// The values of an ODBC connection string that must never be shown (passwords).
std::vector<std::string> ConnectionSecrets(std::string_view odbc);

// Whether an ODBC driver name (or the path of its library) is FreeTDS's.
bool IsFreeTds(std::string_view driver);

// The protocol version given to FreeTDS when the string names none: its automatic detection
// ignores the login time-out on a server that accepts and never answers, and SQL Server
// answers a 7.4 login with the version it speaks.
inline constexpr std::string_view kFreeTdsVersion = "7.4";

// `odbc` with `keyword`=`value` added at its end when its Driver is FreeTDS and it names no
// `keyword` of its own; unchanged otherwise, and when what it holds would swallow the addition
// (an unterminated brace).
std::string WithFreeTdsDefault(std::string odbc, std::string_view keyword, std::string_view value);

}  // namespace zv
