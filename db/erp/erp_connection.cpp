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

constexpr std::string_view kDefaultDatabase = ErpConnection::kDatabase;

std::string TimedOut(std::chrono::seconds timeout, const char* which) {
    return "The ERP server did not answer within the " + std::to_string(timeout.count()) + " s " +
           which;
}

// The driver's own view of the link; a driver that cannot tell counts as alive.
bool Dead(const OdbcConnection& connection) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc =
        SQLGetConnectAttr(connection.Get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

}  // namespace

ErpConnection::ErpConnection(std::string erpDriver, ErpTimeouts timeouts)
    : erpDriver_(std::move(erpDriver)),
      loginTimeout_(timeouts.login),
      commandTimeout_(timeouts.command) {}

ErpConnection::~ErpConnection() = default;

void ErpConnection::ConnectionString(std::string text) {
    if (Connected())
        throw Error("Operation is not allowed when the object is open");
    connectionString_ = std::move(text);
}

void ErpConnection::Open() {
    if (Connected())
        return;
    // FreeTDS sends the catalog switch as a statement under its own default time-out, which
    // the connection string sets; SQL_ATTR_CONNECTION_TIMEOUT does not reach it.
    const std::string odbc =
        commandTimeout_ > std::chrono::seconds(0)
            ? WithFreeTdsDefault(OdbcConnectionString(connectionString_, erpDriver_), "Timeout",
                                 std::to_string(commandTimeout_.count()))
            : OdbcConnectionString(connectionString_, erpDriver_);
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
        const OdbcError clean = e.WithoutSecrets(secrets);
        if (clean.TimedOut())
            throw clean.WithLine(TimedOut(loginTimeout_, "login time-out"));
        throw clean;
    }
    Moved(progress_);
    // A driver without it (psqlODBC) makes no call of the connection's own that waits for the
    // server: its catalog switch changes nothing.
    connection->ConnectionTimeout(commandTimeout_);
    try {
        connection->CurrentCatalog(kDefaultDatabase);
    } catch (const OdbcError& e) {
        // Not left open on the login's default database, whose tables the queries would read:
        // the open fails, and the next use tries again.
        const OdbcError clean = e.WithoutSecrets(secrets);
        if (clean.TimedOut())
            throw clean.WithLine(TimedOut(commandTimeout_, "time-out"));
        throw clean;
    }
    Moved(progress_);
    connection_ = std::move(connection);
}

void ErpConnection::Raise(const OdbcError& error) {
    // psqlODBC reports a server shutdown as 57P01 and only marks the link dead.
    if (error.LinkLost() || (connection_ && Dead(*connection_))) {
        connection_.reset();
        if (error.TimedOut())
            throw error.WithLine(TimedOut(commandTimeout_, "command time-out")).AsLinkLost();
        throw error.AsLinkLost();
    }
    throw error;
}

OdbcStatement ErpConnection::NewStatement() {
    if (!Connected())
        throw Error("Connection cannot be used to perform this operation");
    OdbcStatement statement(*connection_);
    try {
        statement.QueryTimeout(commandTimeout_);
    } catch (const OdbcError& e) {
        throw Error("The ERP driver refuses the command time-out: " + std::string(e.what()));
    }
    return statement;
}

}  // namespace zv
