#pragma once

#include <memory>
#include <string>

#include "db/erp/odbc_check.h"
#include "db/erp/odbc_handles.h"

namespace zv {

// The ERP connection: an ODBC connection opened from the configured connection
// string, synchronously and without a prompt, then switched to the database NEGOCIO.
class ErpConnection {
  public:
    static constexpr const char* kDatabase = "NEGOCIO";

    // `erpDriver`: the ODBC driver that an ADO-style connection string is translated for.
    explicit ErpConnection(std::string erpDriver);
    ~ErpConnection();
    ErpConnection(const ErpConnection&) = delete;
    ErpConnection& operator=(const ErpConnection&) = delete;

    // Refused while the connection is open.
    void ConnectionString(std::string text);
    const std::string& ConnectionString() const { return connectionString_; }

    // Setting the value the connection already has does nothing. Opening fails with the
    // driver's text, also when only the switch to NEGOCIO fails: the connection is closed
    // again then. A time-out that passed adds a line naming it, and the failure is a lost link.
    void Connected(bool on);
    bool Connected() const { return connection_ != nullptr; }

    // Seconds; 0 waits without limit. They apply from the next open and the next statement.
    // The login time-out bounds the login; the command time-out each statement and the
    // connection's own calls (the switch to NEGOCIO).
    void LoginTimeout(int seconds) { loginTimeout_ = seconds; }
    void CommandTimeout(int seconds) { commandTimeout_ = seconds; }
    int LoginTimeout() const { return loginTimeout_; }
    int CommandTimeout() const { return commandTimeout_; }

    // A statement on the open connection, with the command time-out set.
    OdbcStatement NewStatement();

    // Throws the failure of a statement of this connection, once the statement is freed. When
    // it says that the connection itself is gone (an SQLSTATE of class 08, a time-out that
    // passed, or the driver marks it dead) the connection is closed, so that the next use opens it
    // again with its settings instead of failing on a dead link, and the failure is thrown as a
    // lost link.
    [[noreturn]] void Raise(const OdbcError& error);

  private:
    void Open();

    std::string erpDriver_;
    std::string connectionString_;
    int loginTimeout_ = 15;
    int commandTimeout_ = 30;
    std::unique_ptr<OdbcEnvironment> environment_;
    std::unique_ptr<OdbcConnection> connection_;
};

}  // namespace zv
