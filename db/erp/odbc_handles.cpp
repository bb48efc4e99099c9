/*
 * Wraps the three kinds of ODBC handle in owners that free them on destruction. They build on each
 * other: a connection is allocated from an environment and a statement from a connection, and none
 * keeps its parent alive, so they must be destroyed in the reverse order. Failed calls mostly end
 * as OdbcError, with diagnostics taken from the handle that carries them.
 */
#include "db/erp/odbc_handles.h"

#include "db/erp/odbc_api.h"

#include <string>
#include <utility>

#include "db/erp/odbc_check.h"
#include "platform/error.h"

namespace zv {

namespace {

// ODBC takes integer attributes in the pointer argument itself. A negative time would turn into a
// huge unsigned number, so it becomes 0, which in ODBC means no time limit; 90 seconds pass as 90.
SQLPOINTER SecondsAttribute(std::chrono::seconds timeout) {
    const auto seconds = timeout.count();
    return reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds < 0 ? 0 : seconds));
}

}  // namespace

OdbcEnvironment::OdbcEnvironment() {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        ThrowOdbcError(SQL_HANDLE_ENV, SQL_NULL_HANDLE, "Cannot allocate an ODBC environment");
    // The version has to be set before a connection can be allocated from the environment.
    const SQLRETURN rc =
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(rc)) {
        // The destructor does not run for a constructor that throws.
        try {
            // Thrown inside the try block so that the diagnostics are read while the handle still
            // exists; the catch then frees it.
            ThrowOdbcError(SQL_HANDLE_ENV, env_, "Cannot select ODBC 3 behaviour");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            throw;
        }
    }
}

OdbcEnvironment::~OdbcEnvironment() {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

OdbcConnection::OdbcConnection(const OdbcEnvironment& environment) {
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &dbc_);
    // With no connection handle to ask, the diagnostics of a failed allocation are on the parent
    // environment.
    if (!SQL_SUCCEEDED(rc))
        ThrowOdbcError(SQL_HANDLE_ENV, environment.Get());
}

OdbcConnection::~OdbcConnection() {
    // ODBC refuses to free a handle that is still connected. Disconnecting also frees the
    // statements left on the connection, so each OdbcStatement must be gone by then, or it would
    // free its handle a second time.
    if (connected_)
        SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

// Takes effect at login, so it has to be called before Connect.
void OdbcConnection::LoginTimeout(std::chrono::seconds timeout) {
    CheckOdbc(SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, SecondsAttribute(timeout), 0),
              SQL_HANDLE_DBC, dbc_);
}

void OdbcConnection::ConnectionTimeout(std::chrono::seconds timeout) {
    SQLSetConnectAttr(dbc_, SQL_ATTR_CONNECTION_TIMEOUT, SecondsAttribute(timeout), 0);
}

void OdbcConnection::Connect(std::string_view connectionString) {
    // A copy, because SQL_NTS needs a terminator, which a string_view need not have, and the API
    // takes a pointer to non-const.
    std::string text(connectionString);
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                          SQL_NTS, nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    // CheckOdbc lets SQL_NO_DATA pass, and the object would then count as connected without a
    // connection; it is handled as an error instead.
    CheckOdbc(rc == SQL_NO_DATA ? SQL_ERROR : rc, SQL_HANDLE_DBC, dbc_);
    connected_ = true;
}

void OdbcConnection::CurrentCatalog(std::string_view name) {
    std::string text(name);
    CheckOdbc(
        SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, reinterpret_cast<SQLPOINTER>(text.data()),
                          static_cast<SQLINTEGER>(text.size())),
        SQL_HANDLE_DBC, dbc_);
}

OdbcStatement::OdbcStatement(const OdbcConnection& connection) {
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, connection.Get(), &stmt_);
    if (!SQL_SUCCEEDED(rc)) {
        stmt_ = SQL_NULL_HSTMT;
        ThrowOdbcError(SQL_HANDLE_DBC, connection.Get());
    }
}

OdbcStatement::~OdbcStatement() {
    if (stmt_ != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

// The source is left with a null handle, which its destructor skips, so the handle is freed once.
OdbcStatement::OdbcStatement(OdbcStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, SQLHSTMT{SQL_NULL_HSTMT})) {}

// The swap hands the old handle to `other`, which frees it when destroyed, not at once. Assigning
// an object to itself changes nothing.
OdbcStatement& OdbcStatement::operator=(OdbcStatement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
}

// Applies to statements run afterwards, so it belongs before ExecDirect.
void OdbcStatement::QueryTimeout(std::chrono::seconds timeout) {
    CheckStatement(SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT, SecondsAttribute(timeout), 0),
                   stmt_);
}

void OdbcStatement::ExecDirect(std::string_view sql) {
    std::string text(sql);
    const SQLRETURN rc = SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                                       static_cast<SQLINTEGER>(text.size()));
    // SQL_NO_DATA passes: ODBC 3 returns it for an update or delete that touched no rows.
    CheckOdbc(rc, SQL_HANDLE_STMT, stmt_);
}

}  // namespace zv
