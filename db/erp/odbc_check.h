#pragma once

#include <sql.h>

#include <string>
#include <string_view>

namespace zv {

// Throws zv::Error carrying the driver's diagnostics when `rc` reports a failure
// (SQL_ERROR or SQL_INVALID_HANDLE); any other return code passes.
void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);

// Every diagnostic record of the handle, each cleaned by TrimProviderText, one a line,
// repeated texts once.
std::string OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// A driver's text without its trailing blanks, periods and control characters.
std::string TrimProviderText(std::string_view text);

}  // namespace zv
