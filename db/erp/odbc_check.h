#pragma once

#include <sql.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/error.h"

namespace zv {

// A failure the ODBC driver reported, with the SQLSTATE of each of its diagnostic records.
class OdbcError : public Error {
  public:
    OdbcError(const std::string& message, std::vector<std::string> states)
        : Error(message), states_(std::move(states)) {}
    // A state of class 08: the connection itself failed or is gone.
    bool ConnectionFailed() const;

  private:
    std::vector<std::string> states_;
};

// Throws zv::OdbcError carrying the driver's diagnostics when `rc` reports a failure
// (SQL_ERROR or SQL_INVALID_HANDLE); any other return code passes.
void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);

// Every diagnostic record of the handle, each cleaned by TrimProviderText, one a line,
// repeated texts once.
std::string OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// A driver's text without its trailing blanks, periods and control characters.
std::string TrimProviderText(std::string_view text);

}  // namespace zv
