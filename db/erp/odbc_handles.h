#pragma once

#include <chrono>
#include "db/erp/odbc_api.h"

#include <string_view>

namespace zv {

// Owner of one ODBC environment, set up for ODBC 3 behaviour.
class OdbcEnvironment {
  public:
    OdbcEnvironment();
    ~OdbcEnvironment();
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;

    SQLHENV Get() const { return env_; }

  private:
    SQLHENV env_ = SQL_NULL_HENV;
};

// Owner of one connection handle; disconnects before freeing it.
class OdbcConnection {
  public:
    explicit OdbcConnection(const OdbcEnvironment& environment);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    void LoginTimeout(std::chrono::seconds timeout);
    // For the connection's own calls once it is open; a driver without one (psqlODBC refuses
    // it) is left as it is.
    void ConnectionTimeout(std::chrono::seconds timeout);
    // Connects without a prompt; throws zv::OdbcError with the driver's text.
    void Connect(std::string_view connectionString);
    void CurrentCatalog(std::string_view name);
    bool Connected() const { return connected_; }
    SQLHDBC Get() const { return dbc_; }

  private:
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

// Owner of one statement handle.
class OdbcStatement {
  public:
    explicit OdbcStatement(const OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(OdbcStatement&& other) noexcept;
    OdbcStatement& operator=(OdbcStatement&& other) noexcept;
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Throws zv::OdbcError when the driver refuses it: a statement never runs without its
    // deadline.
    void QueryTimeout(std::chrono::seconds timeout);
    // Runs a statement; throws zv::OdbcError with the driver's text.
    void ExecDirect(std::string_view sql);
    SQLHSTMT Get() const { return stmt_; }

  private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

}  // namespace zv
