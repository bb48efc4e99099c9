/*
 * Keeps at most one client-library session open to one server out of a list. Hosts parses the list
 * into endpoints; Open walks them from current_ until SessionAt yields a usable session, and Meet
 * holds that server against the kind first met. Session connects on demand, so Begin, Commit and
 * BatchBytes can be the call that opens the link. The packet size, the transaction flag and the
 * trial count belong to one session and are reset in Close; the loaded library, the server kind
 * and the place in the list outlast it.
 */
#include "db/production/production_connection.h"

#include <algorithm>
#include <filesystem>

#include "db/production/client_library.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/text.h"
#include "platform/error.h"
#include "platform/executable.h"

namespace zv {

std::string DefaultLibraryLocation() {
    // A bare name (Windows' libmariadb.dll) sits beside the program.
    const std::filesystem::path library(ZV_DEFAULT_MYSQL_LIBRARY);
    // A relative path is resolved against the program's directory, so the working directory plays
    // no part.
    return library.is_absolute() ? library.string()
                                 : (ExecutablePath().parent_path() / library).string();
}

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks alone must stop here: substr from npos would throw.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of a one-row "SHOW ... LIKE" answer; empty when there is no row.
std::string Shown(MysqlSession& session, std::string_view statement) {
    // Such an answer has the columns name and value, hence cell 1. A NULL value comes out as empty
    // too.
    session.Execute(statement);
    const auto result = session.StoreResult();
    const auto cell = result && result->HasRow() ? result->Cell(1) : std::nullopt;
    return std::string(cell ? *cell : "");
}

}  // namespace

ProductionConnection::ProductionConnection(std::string libraryLocation, unsigned port)
    : libraryLocation_(std::move(libraryLocation)), port_(port) {
    // Even an empty list yields one endpoint (empty host, port_), so endpoints_ is never empty and
    // the modulus in Open and Failover never divides by zero.
    Hosts("");
}

// Parses into a local vector and touches the members only once the whole list has passed, so a
// throw leaves the former list in force.
void ProductionConnection::Hosts(std::string hosts) {
    std::vector<Endpoint> endpoints;
    std::string_view rest = hosts;
    for (;;) {
        const auto comma = rest.find(',');
        const std::string_view entry = Trimmed(rest.substr(0, comma));
        std::string_view host = entry;
        std::string_view port;
        // Brackets keep the colons of an IPv6 address apart from the port's. For "[::1]:3307"
        // close is 4, the host is the 3 characters from 1 and the port starts at 6.
        if (entry.starts_with('[')) {
            const auto close = entry.find(']');
            host = entry.substr(1, close == std::string_view::npos ? entry.npos : close - 1);
            if (close != std::string_view::npos && close + 1 < entry.size() &&
                entry[close + 1] == ':') {
                port = entry.substr(close + 2);
            }
        } else if (const auto colon = entry.find(':');
                   colon != std::string_view::npos && entry.find(':', colon + 1) == entry.npos) {
            // Reached with exactly one colon. An entry with several, such as a bare "::1", stays
            // whole as the host and gets the default port.
            host = entry.substr(0, colon);
            port = entry.substr(colon + 1);
        }
        Endpoint endpoint{std::string(host), port_};
        // The test for a trailing colon sends "db1:" through the port check as well, instead of
        // letting its empty port pass for the default.
        if (!port.empty() || entry.ends_with(':')) {
            const auto number = ParseNumber<unsigned>(port);
            if (!number || *number < 1 || *number > 65535) {
                throw Error("The production host '" + std::string(entry) +
                            "' names no port from 1 to 65535");
            }
            endpoint.port = *number;
        }
        // Only the single host may be empty: the client library's local default.
        if (endpoint.host.empty() && comma != std::string_view::npos)
            throw Error("The production hosts '" + hosts + "' hold an empty entry");
        endpoints.push_back(std::move(endpoint));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // The check in the loop sees only entries with a comma after them; this one catches the empty
    // last entry of "db1,".
    if (endpoints.size() > 1 && endpoints.back().host.empty())
        throw Error("The production hosts '" + hosts + "' hold an empty entry");
    hosts_ = std::move(hosts);
    endpoints_ = std::move(endpoints);
    // The old index may lie beyond the end of the new list, and the new servers may be of another
    // kind, so both start afresh.
    current_ = 0;
    kind_.reset();
}

// Defined here because the header only declares ClientLibrary and MysqlSession, and unique_ptr
// needs the complete types to delete them.
ProductionConnection::~ProductionConnection() {
    // The session is closed through the library, so it goes first. Rows never committed go
    // with it, as the server drops them.
    session_.reset();
    library_.reset();
}

void ProductionConnection::Close() {
    session_.reset();
    // The next session may reach a server with another limit, so BatchBytes has to ask again.
    maxPacket_ = 0;
    inTransaction_ = false;
    trials_ = 0;
}

void ProductionConnection::Open() {
    if (Connected())
        return;
    maxPacket_ = 0;
    // If loading throws, library_ stays null and the next Open tries again.
    if (!library_)
        library_ = std::make_unique<ClientLibrary>(libraryLocation_);
    const std::size_t count = endpoints_.size();
    for (std::size_t i = 0;; ++i) {
        // Wraps round the list: with three hosts and current_ at 2 the order is 2, 0, 1.
        const std::size_t at = (current_ + i) % count;
        bool cluster = false;
        std::unique_ptr<MysqlSession> session;
        try {
            session = SessionAt(endpoints_[at], cluster);
        } catch (const Error&) {
            // With a single host the first failure is already the last one and goes straight to
            // the caller.
            if (i + 1 >= count)
                throw;
            continue;
        }
        current_ = at;
        // A list that mixes the two is a mistake of the settings, not of this host: no other is
        // tried.
        Meet(endpoints_[at], cluster);
        // Handed over only after Meet has accepted the server. When Meet throws, the local session
        // closes and the connection stays closed.
        session_ = std::move(session);
        return;
    }
}

void ProductionConnection::Meet(const Endpoint& endpoint, bool cluster) {
    const std::string node = ServerName(endpoint.host, endpoint.port);
    // kind_ survives Close and Failover, so a host reached much later is still compared with the
    // first one; only a new host list forgets it.
    if (!kind_) {
        kind_ = ServerKind{cluster, node};
    } else if (kind_->cluster != cluster) {
        // Sorts the two names by kind, as either may have been met first.
        const std::string& clusterNode = cluster ? node : kind_->node;
        const std::string& standalone = cluster ? kind_->node : node;
        throw Error("The production hosts mix Galera cluster nodes (" + clusterNode +
                    ") and standalone servers (" + standalone +
                    "); list the nodes of one cluster or one server");
    }
}

std::unique_ptr<MysqlSession> ProductionConnection::SessionAt(const Endpoint& endpoint,
                                                              bool& cluster) const {
    MysqlSession::Settings settings{endpoint.host, user_, password_,       kDatabase,
                                    endpoint.port, tls_,  libraryLocation_};
    settings.connectTimeout = timeouts_.connect;
    settings.readTimeout = timeouts_.readWrite;
    auto session = std::make_unique<MysqlSession>(library_->Api(), settings);
    // A node that is not yet part of the cluster's primary component refuses statements.
    cluster = Shown(*session, "SHOW VARIABLES LIKE 'wsrep_on'") == "ON";
    if (cluster && Shown(*session, "SHOW STATUS LIKE 'wsrep_ready'") != "ON") {
        // Open treats this like a failed connect and goes on to the next host; the session made
        // here closes as it leaves scope.
        throw Error("The Galera node " + ServerName(endpoint.host, endpoint.port) +
                        " is not ready (wsrep_ready is not ON)",
                    Error::Kind::LinkLost);
    }
    return session;
}

// Does not connect: the next Open starts at the host chosen here. With one host the index comes
// back to 0 and the same server is tried again.
void ProductionConnection::Failover() {
    Close();
    current_ = (current_ + 1) % endpoints_.size();
}

std::string ProductionConnection::Node() const {
    return session_ ? ServerName(endpoints_[current_].host, endpoints_[current_].port)
                    : std::string();
}

std::string ProductionConnection::NodeHost() const {
    return session_ ? endpoints_[current_].host : std::string();
}

// Open returns with session_ set or throws. The reference is good only until Close or Failover
// destroys the session.
MysqlSession& ProductionConnection::Session() {
    Open();
    return *session_;
}

std::size_t ProductionConnection::BatchBytes() {
    if (maxPacket_ == 0) {
        MysqlSession& session = Session();
        session.Execute("select @@max_allowed_packet");
        const auto result = session.StoreResult();
        const auto cell = result && result->HasRow() ? result->Cell(0) : std::nullopt;
        // Used when the server gives no row or a NULL; a value that is no positive number is an
        // error instead.
        std::size_t bytes = 1024 * 1024;
        if (cell) {
            const auto reported = ParseNumber<std::size_t>(*cell);
            if (!reported || *reported == 0) {
                throw Error("The production server reported max_allowed_packet as '" +
                            std::string(*cell) + "', which is no size in bytes");
            }
            bytes = *reported;
        }
        maxPacket_ = bytes;
    }
    // With a packet limit of 1 MiB the quarter, 262144, undercuts the default 524288; at 16 MiB
    // the quarter is 4 MiB and batch_.bytes decides.
    return std::min(batch_.bytes, maxPacket_ / 4);
}

void ProductionConnection::Begin() {
    Session().Execute("START TRANSACTION");
    // Set only after the server took the statement, so a failed start leaves no transaction marked
    // as open.
    inTransaction_ = true;
    trials_ = 0;
}

void ProductionConnection::Commit() {
    // Cleared before the statement runs, so it is down even when the commit throws.
    inTransaction_ = false;
    Session().Execute("COMMIT");
}

void ProductionConnection::Rollback() noexcept {
    inTransaction_ = false;
    // Uses session_ and not Session(), which would connect anew just to roll back on a session
    // that has no transaction.
    if (session_ == nullptr)
        return;
    try {
        session_->Execute("ROLLBACK");
    } catch (...) {
        // A lost link has rolled back on the server's side already; the error that ended the
        // cycle is the one to report.
    }
}

}  // namespace zv
