/*
 * Opens an ODBC connection and runs statements on it, each on a statement handle of its own that
 * lives only for that call.
 */
#include "bench/odbc.h"

#include <sqlext.h>

#include <vector>

#include "db/erp/odbc_check.h"
#include "db/text.h"
#include "platform/error.h"

namespace zv::bench {

// environment_ is declared before connection_, so it exists when the connection is built from it
// and outlives it.
OdbcLink::OdbcLink(const std::string& connectionString) : connection_(environment_) {
    connection_.Connect(connectionString);
}

void OdbcLink::Run(std::string_view sql) {
    OdbcStatement statement(connection_);
    const std::u16string wide = Utf16FromUtf8(sql);
    // SQLExecDirectW takes a non-const pointer, hence the copy; the length counts UTF-16 units,
    // not bytes.
    std::vector<SQLWCHAR> text(wide.begin(), wide.end());
    CheckOdbc(SQLExecDirectW(statement.Get(), text.data(), static_cast<SQLINTEGER>(text.size())),
              SQL_HANDLE_STMT, statement.Get());
}

}  // namespace zv::bench
