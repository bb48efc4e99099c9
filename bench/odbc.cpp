#include "bench/odbc.h"

#include <sqlext.h>

#include <vector>

#include "platform/error.h"

namespace zv::bench {

namespace {

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace

void CheckOdbc(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    std::string text;
    SQLCHAR state[6];
    SQLCHAR message[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT record = 1; SQL_SUCCEEDED(
             SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length));
         ++record) {
        text += (text.empty() ? "" : "; ") + std::string(reinterpret_cast<char*>(message));
    }
    throw Error(text.empty() ? "ODBC call failed" : text);
}

OdbcLink::OdbcLink(const std::string& connectionString) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)))
        throw Error("Cannot allocate an ODBC environment");
    CheckOdbc(
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, env_);
    CheckOdbc(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_);
    std::string text = connectionString;
    SQLSMALLINT outLength = 0;
    CheckOdbc(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                               nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc_);
    connected_ = true;
}

OdbcLink::~OdbcLink() {
    if (connected_)
        SQLDisconnect(dbc_);
    if (dbc_ != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void OdbcLink::Run(std::string_view sql) {
    OdbcCursor cursor(*this);
    std::u16string wide = Utf16(sql);
    std::vector<SQLWCHAR> text(wide.begin(), wide.end());
    CheckOdbc(SQLExecDirectW(cursor.Get(), text.data(), static_cast<SQLINTEGER>(text.size())),
              SQL_HANDLE_STMT, cursor.Get());
}

OdbcCursor::OdbcCursor(const OdbcLink& link) {
    CheckOdbc(SQLAllocHandle(SQL_HANDLE_STMT, link.Get(), &stmt_), SQL_HANDLE_DBC, link.Get());
}

OdbcCursor::~OdbcCursor() {
    if (stmt_ != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void OdbcCursor::ExecDirect(std::string_view sql) {
    std::string text(sql);
    CheckOdbc(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()),
                            static_cast<SQLINTEGER>(text.size())),
              SQL_HANDLE_STMT, stmt_);
}

}  // namespace zv::bench
