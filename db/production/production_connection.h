#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

    // Taken by the next connect.
    void HostName(std::string host) { host_ = std::move(host); }
    void User(std::string user) { user_ = std::move(user); }
    void Password(std::string password) { password_ = std::move(password); }
    // Without it the client library's own default applies.
    void Tls(MysqlTls tls) { tls_ = std::move(tls); }
    const std::optional<MysqlTls>& Tls() const { return tls_; }
    const std::string& HostName() const { return host_; }
    const std::string& User() const { return user_; }
    const std::string& LibraryLocation() const { return libraryLocation_; }
    unsigned Port() const { return port_; }
    // The server of the open session, as "host:port"; empty while closed.
    std::string Node() const;

    // Switching off ends the session; the same value again does nothing.
    void Connected(bool on);
    bool Connected() const { return session_ != nullptr; }

    // The open session, connecting first when the connection is closed.
    MysqlSession& Session();

    void Batches(RowBatch limits) { batch_ = limits; }
    const RowBatch& Batches() const { return batch_; }
    // The byte bound of one batch on this session; the server's packet size is asked once a
    // session, by the first caller.
    std::size_t BatchBytes();

    bool InTransaction() const { return inTransaction_; }

  private:
    friend class ProductionTransaction;
    void Begin();
    void Commit();
    void Rollback() noexcept;  // a dead link is no further error

    std::string libraryLocation_;
    unsigned port_;
    std::string host_;
    std::string user_;
    std::string password_;
    std::optional<MysqlTls> tls_;
    std::unique_ptr<ClientLibrary> library_;
    std::unique_ptr<MysqlSession> session_;
    RowBatch batch_;
    std::size_t maxPacket_ = 0;  // of the current session; 0 until read
    bool inTransaction_ = false;
};

}  // namespace zv
