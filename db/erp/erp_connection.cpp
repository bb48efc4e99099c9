#include "db/erp/erp_connection.h"

#include <utility>
#include <vector>

#include "db/erp/odbc_api.h"

#include "db/erp/ado_connection_string.h"
#include "db/erp/odbc_check.h"
#include "db/erp/odbc_connection_string.h"
#include "platform/error.h"

namespace zv {

namespace {

constexpr std::string_view kDefaultDatabase = "NEGOCIO";

// The driver's own view of the link; a driver that cannot tell counts as alive.
bool Dead(const OdbcConnection& connection) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc =
        SQLGetConnectAttr(connection.Get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

}  // namespace

ErpConnection::ErpConnection(std::string erpDriver) : erpDriver_(std::move(erpDriver)) {}

ErpConnection::~ErpConnection() = default;

void ErpConnection::ConnectionString(std::string text) {
    if (Connected())
        throw Error("Operation is not allowed when the object is open");
    connectionString_ = std::move(text);
}

void ErpConnection::Connected(bool on) {
    if (on == Connected())
        return;
    if (on) {
        Open();
    } else {
        connection_.reset();
    }
}

void ErpConnection::Open() {
    const std::string odbc = OdbcConnectionString(connectionString_, erpDriver_);
    std::vector<std::string> secrets = ConnectionSecrets(odbc);
    secrets.push_back(odbc);
    secrets.push_back(connectionString_);

    if (!environment_)
        environment_ = std::make_unique<OdbcEnvironment>();
    auto connection = std::make_unique<OdbcConnection>(*environment_);
    try {
        connection->LoginTimeout(loginTimeout_);
        connection->Connect(odbc);
    } catch (const OdbcError& e) {
        throw e.WithoutSecrets(secrets);
    }
    connection_ = std::move(connection);
    try {
        connection_->CurrentCatalog(kDefaultDatabase);
    } catch (const OdbcError& e) {
        // The connection stays open, on the login's default database.
        throw e.WithoutSecrets(secrets);
    }
}

void ErpConnection::Raise(const OdbcError& error) {
    // psqlODBC reports a server shutdown as 57P01 and only marks the link dead.
    if (error.LinkLost() || (connection_ && Dead(*connection_))) {
        connection_.reset();
        throw error.AsLinkLost();
    }
    throw error;
}

OdbcStatement ErpConnection::NewStatement() {
    if (!Connected())
        throw Error("Connection cannot be used to perform this operation");
    OdbcStatement statement(*connection_);
    statement.QueryTimeout(commandTimeout_);
    return statement;
}

}  // namespace zv
