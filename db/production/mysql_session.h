#pragma once

#include <mysql.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/production/client_library.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_tls.h"
#include "db/production/sql_error.h"
#include "platform/progress_sink.h"

namespace zv {

// One open connection to the server: owns the MYSQL handle and closes it when the owner goes.
class MysqlSession {
  public:
    struct Settings {
        std::string host;  // empty: the client library's local default
        std::string user;
        std::string password;
        std::string database;
        unsigned port;
        std::optional<MysqlTls> tls = {};  // none: the client library's own default
        std::string libraryLocation = {};  // names the library in messages
        // 0 leaves the client library's own (no limit). The connect time-out bounds the TCP
        // connect and the wait for the server's greeting; the read and write time-out every
        // later wait for the server, each on its own (Connector/C 3.3 does not retry).
        std::chrono::seconds connectTimeout{0};
        std::chrono::seconds readTimeout{0};
        ProgressSink* progress = nullptr;  // hears every call that came back, rows included
    };

    // Connects and selects the "utf8" character set; throws zv::SqlError with the client's
    // text, or zv::Error when the client gives none or lacks what the TLS mode or a time-out
    // needs. A connect that ran out of time is a lost link, as is every later call that did.
    MysqlSession(const MysqlApi& api, const Settings& settings);
    MysqlSession(const MysqlSession&) = delete;
    MysqlSession& operator=(const MysqlSession&) = delete;

    // Sends one statement; throws zv::SqlError when the server refuses it.
    void Execute(std::string_view sql);
    // The whole result of the last statement; nullptr when it produced none.
    std::unique_ptr<MysqlResult> StoreResult();
    // The result of the last statement row by row as the server sends it; nothing else may be
    // sent until it goes. Call CheckFetch when it reports no further row.
    std::unique_ptr<MysqlResult> UseResult();
    // Throws when the last row fetch of `rows`, a result of this session, failed rather than
    // reaching the end.
    void CheckFetch(const MysqlResult& rows) const;
    bool HasResult() const;
    std::int64_t AffectedRows() const;
    // Appends UTF-8 text to `out`, escaped for a literal in single quotes in the connection's
    // character set and sql_mode; throws zv::SqlError when the client library cannot.
    void AppendEscaped(std::string& out, std::string_view utf8) const;
    // The same in single quotes: a text literal.
    void AppendQuoted(std::string& out, std::string_view utf8) const;
    std::string Quoted(std::string_view utf8) const;

  private:
    // Closes the handle through the loaded library.
    struct Close {
        decltype(&::mysql_close) close;
        void operator()(MYSQL* mysql) const { close(mysql); }
    };

    using Clock = std::chrono::steady_clock;

    // The failure of the last call, begun at `start`. A lost link that took as long as a
    // time-out is reported as that time-out having passed.
    SqlError Failure(Clock::time_point start, bool connecting) const;
    // Throws zv::Error when the library refuses one.
    void SetTimeouts(const Settings& settings);
    [[noreturn]] void Raise(Clock::time_point start) const;

    const MysqlApi& api_;
    std::unique_ptr<MYSQL, Close> mysql_;
    std::string server_;  // "host:port", for messages
    std::chrono::seconds connectTimeout_;
    std::chrono::seconds readTimeout_;
    ProgressSink* progress_;
};

// "host:port" as messages name a server: an IPv6 address in brackets, the client library's
// local default as "localhost".
std::string ServerName(const std::string& host, unsigned port);

// The length an escape function of the client library reports having written into `room`
// bytes; throws zv::SqlError when it reports failure instead ((unsigned long)-1, MySQL's library
// while the server's sql_mode holds NO_BACKSLASH_ESCAPES), so that no statement is ever built
// from it.
std::size_t EscapedLength(unsigned long written, std::size_t room);

}  // namespace zv
