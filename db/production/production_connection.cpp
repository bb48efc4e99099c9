#include "db/production/production_connection.h"

#include <algorithm>

#include "db/production/client_library.h"
#include "db/production/mysql_session.h"
#include "db/production/production_dataset.h"

namespace zv {

std::string DefaultLibraryLocation() {
    return ZV_DEFAULT_MYSQL_LIBRARY;
}

ProductionConnection::ProductionConnection(std::string libraryLocation, unsigned port)
    : libraryLocation_(std::move(libraryLocation)), port_(port) {}

ProductionConnection::~ProductionConnection() {
    // Results are freed through the library, so they go before it.
    CloseDatasets();
    for (ProductionDataset* dataset : datasets_)
        dataset->connection_ = nullptr;
    session_.reset();
    library_.reset();
}

void ProductionConnection::Connected(bool on) {
    if (on == Connected())
        return;
    if (!on) {
        CloseDatasets();
        session_.reset();
        return;
    }
    if (!library_)
        library_ = std::make_unique<ClientLibrary>(libraryLocation_);
    session_ = std::make_unique<MysqlSession>(
        library_->Api(),
        MysqlSession::Settings{host_, user_, password_, kDatabase, port_, tls_, libraryLocation_});
}

MysqlSession& ProductionConnection::Session() {
    Connected(true);
    return *session_;
}

void ProductionConnection::Attach(ProductionDataset& dataset) {
    datasets_.push_back(&dataset);
}

void ProductionConnection::Detach(ProductionDataset& dataset) {
    std::erase(datasets_, &dataset);
}

void ProductionConnection::CloseDatasets() {
    for (ProductionDataset* dataset : datasets_)
        dataset->Close();
}

}  // namespace zv
