#include "db/production/production_connection.h"

#include <algorithm>

#include "db/production/client_library.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_dataset.h"

namespace zv {

std::string DefaultLibraryLocation() {
    return ZV_DEFAULT_MYSQL_LIBRARY;
}

ProductionConnection::ProductionConnection(std::string libraryLocation, unsigned port)
    : libraryLocation_(std::move(libraryLocation)), port_(port) {}

ProductionConnection::~ProductionConnection() {
    // Results are freed through the library, so they go before it. Rows never committed go
    // with the session, as the server drops them.
    DropHeldRows();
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
        DropHeldRows();
        CloseDatasets();
        session_.reset();
        inTransaction_ = false;
        return;
    }
    if (!library_)
        library_ = std::make_unique<ClientLibrary>(libraryLocation_);
    session_ = std::make_unique<MysqlSession>(
        library_->Api(), MysqlSession::Settings{host_, user_, password_, kDatabase, port_, tls_, libraryLocation_});
    maxPacket_ = 0;
    inTransaction_ = false;
}

MysqlSession& ProductionConnection::Link() {
    Connected(true);
    return *session_;
}

MysqlSession& ProductionConnection::Session() {
    MysqlSession& session = Link();
    if (pending_ != nullptr)
        pending_->SendBatch();
    return session;
}

void ProductionConnection::Sent(ProductionDataset& dataset) {
    if (pending_ == &dataset)
        pending_ = nullptr;
}

void ProductionConnection::DropHeldRows() {
    if (pending_ != nullptr)
        pending_->DropBatch();
    pending_ = nullptr;
}

std::size_t ProductionConnection::BatchBytes() {
    if (maxPacket_ == 0) {
        MysqlSession& session = Session();
        session.Execute("select @@max_allowed_packet");
        const auto result = session.StoreResult();
        const auto cell = result && result->HasRow() ? result->Cell(0) : std::nullopt;
        maxPacket_ = cell ? std::stoull(std::string(*cell)) : 1024 * 1024;
    }
    return std::min(batch_.bytes, maxPacket_ / 4);
}

void ProductionConnection::Begin() {
    Session().Execute("START TRANSACTION");
    inTransaction_ = true;
}

void ProductionConnection::Commit() {
    MysqlSession& session = Session();
    session.Execute("COMMIT");
    inTransaction_ = false;
}

void ProductionConnection::Rollback() noexcept {
    DropHeldRows();
    inTransaction_ = false;
    if (session_ == nullptr)
        return;
    try {
        session_->Execute("ROLLBACK");
    } catch (...) {
        // A lost link has rolled back on the server's side already; the error that ended the
        // cycle is the one to report.
    }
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
