#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/production/tls_settings.h"

namespace zv {

class ClientLibrary;
class MysqlSession;

// The Connector/C library the build found; where the client library is loaded from unless
// the command line names another.
std::string DefaultLibraryLocation();

// Rows inside a transaction travel in multi-row statements of at most this many bytes (and never
// more than a quarter of the server's max_allowed_packet) and this many rows.
struct RowBatch {
    std::size_t bytes = 512 * 1024;
    std::size_t rows = 1000;
};

// How long the production link waits for the server; 0 waits without limit. A wait that
// outlasts its time-out loses the link.
struct ProductionTimeouts {
    // The TCP connect and the server's greeting, each host on its own.
    std::chrono::seconds connect{10};
    // Every later wait for the server to answer or to take data.
    std::chrono::seconds readWrite{60};
};

// The connection to the production database `manufab` through the MySQL client library,
// which it loads from its library location on the first connect and keeps loaded. It sends
// nothing of its own accord: every statement comes from whoever holds the session.
class ProductionConnection {
  public:
    static constexpr const char* kDatabase = "manufab";

    ProductionConnection(std::string libraryLocation, unsigned port);
    ~ProductionConnection();
    ProductionConnection(const ProductionConnection&) = delete;
    ProductionConnection& operator=(const ProductionConnection&) = delete;

    // Taken by the next connect. One host, or several separated by commas (the nodes of a
    // cluster), each with an optional ":port" ("db1,db2:3307"; "[::1]:3307" for an IPv6
    // address); a host without a port has the connection's. Throws zv::Error for a port that
    // is none.
    void Hosts(std::string hosts);
    void User(std::string user) { user_ = std::move(user); }
    void Password(std::string password) { password_ = std::move(password); }
    // Without it the client library's own default applies.
    void Tls(MysqlTls tls) { tls_ = std::move(tls); }
    const std::optional<MysqlTls>& Tls() const { return tls_; }
    // Taken by the next connect.
    void Timeouts(ProductionTimeouts timeouts) { timeouts_ = timeouts; }
    const ProductionTimeouts& Timeouts() const { return timeouts_; }
    const std::string& Hosts() const { return hosts_; }
    const std::string& User() const { return user_; }
    unsigned Port() const { return port_; }
    // The server of the open session, as "host:port"; empty while closed.
    std::string Node() const;
    // The host of the open session's server, as the list names it; empty while closed or for
    // the local default.
    std::string NodeHost() const;
    // Whether the servers of this connection are nodes of a Galera cluster (wsrep on), as the
    // first one it opened said: a host list may not mix them with standalone servers.
    bool Cluster() const { return kind_ && kind_->cluster; }

    // Connects to the first host that answers and is ready (on a cluster, a node whose
    // wsrep_ready is ON), starting from the one in use last; a host that does not answer is left
    // after the connect time-out. When none does, the last failure is thrown. Does nothing while
    // the connection is open.
    void Open();
    // Ends the session; does nothing while the connection is closed.
    void Close();
    bool Connected() const { return session_ != nullptr; }
    // Ends the session and moves on to the next host, for a link found gone or a node that
    // cannot take statements.
    void Failover();

    // The open session, connecting first when the connection is closed.
    MysqlSession& Session();

    void Batches(RowBatch limits) { batch_ = limits; }
    const RowBatch& Batches() const { return batch_; }
    // The byte bound of one batch on this session; the server's packet size is asked once a
    // session, by the first caller.
    std::size_t BatchBytes();

  private:
    friend class ProductionTransaction;
    friend class TrialTransaction;
    void Begin();
    void Commit();
    void Rollback() noexcept;  // a dead link is no further error
    // Trials open inside the transaction, each a savepoint; 0 when none is.
    int trials_ = 0;
    bool inTransaction_ = false;

    struct Endpoint {
        std::string host;
        unsigned port;
    };
    std::unique_ptr<MysqlSession> SessionAt(const Endpoint& endpoint, bool& cluster) const;
    // Throws when the server at `endpoint` is of another kind than those met before.
    void Meet(const Endpoint& endpoint, bool cluster);

    std::string libraryLocation_;
    unsigned port_;
    std::string hosts_;
    std::vector<Endpoint> endpoints_;
    std::size_t current_ = 0;  // the endpoint in use, or to try first
    // The kind of server met first since the host list was set, and where.
    struct ServerKind {
        bool cluster;
        std::string node;
    };
    std::optional<ServerKind> kind_;
    std::string user_;
    std::string password_;
    std::optional<MysqlTls> tls_;
    ProductionTimeouts timeouts_;
    std::unique_ptr<ClientLibrary> library_;
    std::unique_ptr<MysqlSession> session_;
    RowBatch batch_;
    std::size_t maxPacket_ = 0;  // of the current session; 0 until read
};

}  // namespace zv
