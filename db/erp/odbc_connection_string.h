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

// `value` in ODBC braces, '}' doubled, so that it cannot end early or add a keyword.
std::string Braced(std::string_view value);

// The values of an ODBC connection string that must never be shown (passwords).
std::vector<std::string> ConnectionSecrets(std::string_view odbc);

}  // namespace zv
