#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/production/tls_settings.h"

namespace zv {

class ClientLibrary;
class MysqlSession;
class ProductionDataset;

// The Connector/C library the build found; where the client library is loaded from unless
// the command line names another.
std::string DefaultLibraryLocation();

// The connection to the production database `manufab` through the MySQL client library,
// which it loads from its library location on the first connect and keeps loaded.
// Datasets still bound to it when it goes are closed and fail when used again.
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

    // Switching off closes every dataset bound to the connection; the same value again does
    // nothing.
    void Connected(bool on);
    bool Connected() const { return session_ != nullptr; }

    // The open session, connecting first when the connection is closed.
    MysqlSession& Session();

  private:
    friend class ProductionDataset;
    void Attach(ProductionDataset& dataset);
    void Detach(ProductionDataset& dataset);
    void CloseDatasets();

    std::string libraryLocation_;
    unsigned port_;
    std::string host_;
    std::string user_;
    std::string password_;
    std::optional<MysqlTls> tls_;
    std::unique_ptr<ClientLibrary> library_;
    std::unique_ptr<MysqlSession> session_;
    std::vector<ProductionDataset*> datasets_;
};

}  // namespace zv
