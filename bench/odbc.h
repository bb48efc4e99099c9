#pragma once

#include <sql.h>

#include <string>
#include <string_view>

namespace zv::bench {

// Owners of raw ODBC handles, with nothing of the program's dataset layer in between.
class OdbcLink {
  public:
    explicit OdbcLink(const std::string& connectionString);
    ~OdbcLink();
    OdbcLink(const OdbcLink&) = delete;
    OdbcLink& operator=(const OdbcLink&) = delete;

    SQLHDBC Get() const { return dbc_; }
    // Runs a statement whose result, if any, is not wanted. UTF-8 in, sent wide.
    void Run(std::string_view sql);

  private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

class OdbcCursor {
  public:
    explicit OdbcCursor(const OdbcLink& link);
    ~OdbcCursor();
    OdbcCursor(const OdbcCursor&) = delete;
    OdbcCursor& operator=(const OdbcCursor&) = delete;

    SQLHSTMT Get() const { return stmt_; }
    // Narrow, as the program sends its queries.
    void ExecDirect(std::string_view sql);

  private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Throws zv::Error with the driver's diagnostics when `rc` is a failure.
void CheckOdbc(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle);

}  // namespace zv::bench
