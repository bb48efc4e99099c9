#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "db/erp/odbc_check.h"
#include "db/erp/odbc_handles.h"
#include "platform/progress_sink.h"

namespace zv {

// How long the ERP link waits; 0 waits without limit.
struct ErpTimeouts {
    std::chrono::seconds login;    // the login
    std::chrono::seconds command;  // each statement, and the connection's own calls
};

// The ERP connection: an ODBC connection opened from the configured connection
// string, synchronously and without a prompt, then switched to the database NEGOCIO.
class ErpConnection {
  public:
    static constexpr const char* kDatabase = "NEGOCIO";

    // `erpDriver`: the ODBC driver that an ADO-style connection string is translated for.
    ErpConnection(std::string erpDriver, ErpTimeouts timeouts);
    ~ErpConnection();
    ErpConnection(const ErpConnection&) = delete;
    ErpConnection& operator=(const ErpConnection&) = delete;

    // Refused while the connection is open.
    void ConnectionString(std::string text);
    const std::string& ConnectionString() const { return connectionString_; }

    // Opens the connection; does nothing while it is open. Fails with the driver's text, also
    // when only the switch to NEGOCIO fails: the connection is left closed then. A time-out
    // that passed adds a line naming it, and the failure is a lost link.
    void Open();
    // Closes the connection; does nothing while it is closed.
    void Close() { connection_.reset(); }
    bool Connected() const { return connection_ != nullptr; }

    // 0 waits without limit. They apply from the next open and the next statement. The login
    // time-out bounds the login; the command time-out each statement and the connection's own
    // calls (the switch to NEGOCIO).
    void LoginTimeout(std::chrono::seconds timeout) { loginTimeout_ = timeout; }
    void CommandTimeout(std::chrono::seconds timeout) { commandTimeout_ = timeout; }
    std::chrono::seconds LoginTimeout() const { return loginTimeout_; }
    std::chrono::seconds CommandTimeout() const { return commandTimeout_; }

    // Hears every login, statement and fetch that came back; none: nobody listens.
    void Progress(ProgressSink* progress) { progress_ = progress; }
    ProgressSink* Progress() const { return progress_; }

    // A statement on the open connection, with the command time-out set.
    OdbcStatement NewStatement();

    // Throws the failure of a statement of this connection, once the statement is freed. When
    // it says that the connection itself is gone (an SQLSTATE of class 08, a time-out that
    // passed, or the driver marks it dead) the connection is closed, so that the next use opens it
    // again with its settings instead of failing on a dead link, and the failure is thrown as a
    // lost link.
    [[noreturn]] void Raise(const OdbcError& error);

  private:
    std::string erpDriver_;
    std::string connectionString_;
    std::chrono::seconds loginTimeout_;
    std::chrono::seconds commandTimeout_;
    ProgressSink* progress_ = nullptr;
    std::unique_ptr<OdbcEnvironment> environment_;
    std::unique_ptr<OdbcConnection> connection_;
};

}  // namespace zv
