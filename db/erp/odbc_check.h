#pragma once

#include "db/erp/odbc_api.h"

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
// failed or is gone) makes it a lost link, and so does a time-out that passed (HYT00, HYT01):
// a server that stops answering leaves the link in an unknown state. Any other, a refusal.
class OdbcError : public Error {
  public:
    OdbcError(const std::string& message, std::vector<OdbcDiagnostic> records);
    OdbcError(const std::string& message, std::vector<OdbcDiagnostic> records, Kind kind)
        : Error(message, kind), records_(std::move(records)) {}
    // The same failure with each of `secrets` masked in the message and in every record, in
    // case a driver repeats part of the connection string it was given.
    OdbcError WithoutSecrets(const std::vector<std::string>& secrets) const;
    // The same failure, as the loss of the link (the driver marked the connection dead).
    OdbcError AsLinkLost() const { return OdbcError(what(), records_, Kind::LinkLost); }
    // Whether a time-out of the driver ended the call.
    bool TimedOut() const;
    // The same failure with `line` added to its message.
    OdbcError WithLine(const std::string& line) const {
        return OdbcError(std::string(what()) + "\n" + line, records_, kind());
    }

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

// The return code of SQLFetch: false at the end of the result, true for a row (or a block of
// them); throws on a failure. An error that ends the result after some rows (SQL Server sends
// the rows, then the error) comes back from FreeTDS as success with information: the rows
// before it, none of them marked in error, and the error among the diagnostics. The result is
// not whole, so that throws too.
bool CheckFetch(SQLRETURN rc, SQLHSTMT statement);

// A driver's text without its trailing blanks, periods and control characters.
std::string TrimProviderText(std::string_view text);

}  // namespace zv
