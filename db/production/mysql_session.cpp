#include "db/production/mysql_session.h"

#include <errmsg.h>

namespace zv {

namespace {

std::string Trimmed(const char* text) {
    std::string_view s = text ? text : "";
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

bool IsUtf8(std::string_view name) {
    return name == "utf8" || name == "utf8mb3";
}

constexpr auto kClockSlack = std::chrono::milliseconds(50);

std::string TimedOutMessage(const std::string& server, std::chrono::seconds timeout,
                            const char* which) {
    return "SQL Error: " + server + " did not answer within the " +
           std::to_string(timeout.count()) + " s " + which + " time-out";
}

}  // namespace

MysqlSession::MysqlSession(const MysqlApi& api, const Settings& settings)
    : api_(api),
      mysql_(api.init(nullptr), Close{api.close}),
      server_(ServerName(settings.host, settings.port)),
      connectTimeout_(settings.connectTimeout),
      readTimeout_(settings.readTimeout) {
    if (mysql_ == nullptr)
        throw Error("Cannot connect to SQL server");
    SetTimeouts(settings);
    if (settings.tls)
        ApplyTls(api_, mysql_.get(), *settings.tls, settings.libraryLocation);
    const char* host = settings.host.empty() ? nullptr : settings.host.c_str();
    Clock::time_point start = Clock::now();
    if (api_.real_connect(mysql_.get(), host, settings.user.c_str(), settings.password.c_str(),
                          settings.database.c_str(), settings.port, nullptr,
                          CLIENT_CONNECT_WITH_DB) == nullptr) {
        const SqlError failure = Failure(start, true);
        if (std::string_view(failure.what()) == "SQL Error: ")
            throw Error("Cannot connect to SQL server");
        throw failure;
    }
    // mysql_set_character_set sends SET NAMES and keeps the client's escaping in step.
    start = Clock::now();
    if (!IsUtf8(api_.character_set_name(mysql_.get())) &&
        api_.set_character_set(mysql_.get(), "utf8") != 0)
        Raise(start);
    if (settings.tls)
        CheckTls(api_, mysql_.get(), *settings.tls);
}

void MysqlSession::SetTimeouts(const Settings& settings) {
    auto set = [&](mysql_option option, const char* name, std::chrono::seconds timeout) {
        if (timeout == std::chrono::seconds(0))
            return;
        unsigned seconds = static_cast<unsigned>(timeout.count());
        if (api_.options(mysql_.get(), option, &seconds) != 0) {
            throw Error("Client-Library " + settings.libraryLocation +
                        " does not take the option " + name +
                        ", which the deadlines of the production link need");
        }
    };
    set(MYSQL_OPT_CONNECT_TIMEOUT, "MYSQL_OPT_CONNECT_TIMEOUT", settings.connectTimeout);
    set(MYSQL_OPT_READ_TIMEOUT, "MYSQL_OPT_READ_TIMEOUT", settings.readTimeout);
    set(MYSQL_OPT_WRITE_TIMEOUT, "MYSQL_OPT_WRITE_TIMEOUT", settings.readTimeout);
}

SqlError MysqlSession::Failure(Clock::time_point start, bool connecting) const {
    int number = static_cast<int>(api_.errno_(mysql_.get()));
    // On an open link a TLS failure means the server went away: the library has closed the
    // link and says so under its TLS error number rather than as a lost connection.
    if (!connecting && number == CR_SSL_CONNECTION_ERROR)
        number = CR_SERVER_LOST;
    // The library says only that the link is lost, or for a connect that it could not connect;
    // a wait as long as a time-out tells that the time-out ended it. A poll never returns
    // early, so a little slack is only for the clock readings around it.
    const auto elapsed = Clock::now() - start;
    auto lasted = [&](std::chrono::seconds timeout) {
        return timeout != std::chrono::seconds(0) && elapsed >= timeout - kClockSlack;
    };
    const bool lost =
        LinkLostNumber(number) ||
        (connecting && (number == CR_CONNECTION_ERROR || number == CR_CONN_HOST_ERROR));
    // A connect waits first under the connect time-out, then under the read time-out: of
    // those that it outlasted, the longer one ended it.
    const bool read = lasted(readTimeout_);
    const bool connect = connecting && lasted(connectTimeout_);
    if (lost && (read || connect)) {
        const bool byRead = read && (!connect || readTimeout_ >= connectTimeout_);
        return SqlError(TimedOutMessage(server_, byRead ? readTimeout_ : connectTimeout_,
                                        byRead ? "read" : "connect"),
                        CR_SERVER_LOST);
    }
    const std::string text = Trimmed(api_.error(mysql_.get()));
    return SqlError("SQL Error: " + text, number,
                    connecting ? ConnectErrorKind(number) : SessionErrorKind(number, text));
}

void MysqlSession::Raise(Clock::time_point start) const {
    throw Failure(start, false);
}

void MysqlSession::Execute(std::string_view sql) {
    const auto start = Clock::now();
    if (api_.real_query(mysql_.get(), sql.data(), sql.size()) != 0)
        Raise(start);
}

bool MysqlSession::HasResult() const {
    return api_.field_count(mysql_.get()) != 0;
}

std::unique_ptr<MysqlResult> MysqlSession::StoreResult() {
    if (!HasResult())
        return nullptr;
    const auto start = Clock::now();
    MYSQL_RES* result = api_.store_result(mysql_.get());
    if (result == nullptr)
        Raise(start);
    return std::make_unique<MysqlResult>(api_, result);
}

std::unique_ptr<MysqlResult> MysqlSession::UseResult() {
    if (!HasResult())
        return nullptr;
    const auto start = Clock::now();
    MYSQL_RES* result = api_.use_result(mysql_.get());
    if (result == nullptr)
        Raise(start);
    auto rows = std::make_unique<MysqlResult>(api_, result);
    CheckFetch(*rows);
    return rows;
}

void MysqlSession::CheckFetch(const MysqlResult& rows) const {
    if (api_.errno_(mysql_.get()) != 0)
        Raise(rows.FetchStart());
}

std::int64_t MysqlSession::AffectedRows() const {
    return static_cast<std::int64_t>(api_.affected_rows(mysql_.get()));
}

void MysqlSession::AppendEscaped(std::string& out, std::string_view utf8) const {
    // The client writes at most two bytes a byte and a NUL; the room is kept by the caller's
    // statement buffer from row to row.
    const std::size_t at = out.size();
    const std::size_t room = utf8.size() * 2 + 1;
    out.resize(at + room);
    const unsigned long written =
        api_.real_escape_string_quote != nullptr
            ? api_.real_escape_string_quote(mysql_.get(), out.data() + at, utf8.data(), utf8.size(),
                                            '\'')
            : api_.real_escape_string(mysql_.get(), out.data() + at, utf8.data(), utf8.size());
    try {
        out.resize(at + EscapedLength(written, room));
    } catch (...) {
        out.resize(at);
        throw;
    }
}

void MysqlSession::AppendQuoted(std::string& out, std::string_view utf8) const {
    out += '\'';
    AppendEscaped(out, utf8);
    out += '\'';
}

std::string MysqlSession::Quoted(std::string_view utf8) const {
    std::string quoted;
    AppendQuoted(quoted, utf8);
    return quoted;
}

std::string ServerName(const std::string& host, unsigned port) {
    const std::string name = host.empty() ? std::string("localhost") : host;
    const bool bracket = name.find(':') != std::string::npos;
    return (bracket ? "[" + name + "]" : name) + ":" + std::to_string(port);
}

std::size_t EscapedLength(unsigned long written, std::size_t room) {
    if (written == static_cast<unsigned long>(-1)) {
        throw SqlError(
            "SQL Error: The client library cannot escape text while the server's sql_mode holds "
            "NO_BACKSLASH_ESCAPES",
            0);
    }
    if (written >= room)
        throw SqlError("SQL Error: The client library escaped text beyond its buffer", 0);
    return written;
}

}  // namespace zv
