#pragma once

#include <sql.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace zv {

// One diagnostic record of an ODBC failure.
struct OdbcDiagnostic {
    std::string state;  // SQLSTATE
    SQLINTEGER native = 0;
    std::string text;  // cleaned by TrimProviderText
};

// A failure the ODBC driver reported, with its diagnostic records. The message is the text of
// every record, one a line, repeated texts once. A state of class 08 (the connection itself
// failed or is gone) makes it a lost link; any other, a refusal.
class OdbcError : public Error {
  public:
    OdbcError(const std::string& message, std::vector<OdbcDiagnostic> records);
    OdbcError(const std::string& message, std::vector<OdbcDiagnostic> records, Kind kind)
        : Error(message, kind), records_(std::move(records)) {}
    const std::vector<OdbcDiagnostic>& Records() const { return records_; }
    // The same failure with each of `secrets` masked in the message and in every record, in
    // case a driver repeats part of the connection string it was given.
    OdbcError WithoutSecrets(const std::vector<std::string>& secrets) const;
    // The same failure, as the loss of the link (the driver marked the connection dead).
    OdbcError AsLinkLost() const { return OdbcError(what(), records_, Kind::LinkLost); }

  private:
    std::vector<OdbcDiagnostic> records_;
};

// Every ODBC failure ends here: throws zv::OdbcError with the diagnostic records of the handle
// (none for a null handle), or with `fallback` as its message when the driver gave no text.
[[noreturn]] void ThrowOdbcError(
    SQLSMALLINT handleType, SQLHANDLE handle,
    std::string_view fallback = "The ODBC driver reported an error without a description");

// Throws when `rc` reports a failure (SQL_ERROR or SQL_INVALID_HANDLE); any other return code
// passes.
void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);
// The same for a call on a statement handle.
inline void CheckStatement(SQLRETURN rc, SQLHSTMT statement) {
    CheckOdbc(rc, SQL_HANDLE_STMT, statement);
}

// Whether the diagnostic records of a call that returned SQL_SUCCESS_WITH_INFO report an error,
// a SQLSTATE of another class than 01 (warnings).
bool DiagnosticsReportAnError(SQLSMALLINT handleType, SQLHANDLE handle);

// A driver's text without its trailing blanks, periods and control characters.
std::string TrimProviderText(std::string_view text);

}  // namespace zv
