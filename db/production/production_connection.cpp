#include "db/production/production_connection.h"

#include <algorithm>
#include <charconv>

#include "db/production/client_library.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "platform/error.h"

namespace zv {

std::string DefaultLibraryLocation() {
    return ZV_DEFAULT_MYSQL_LIBRARY;
}

ProductionConnection::ProductionConnection(std::string libraryLocation, unsigned port)
    : libraryLocation_(std::move(libraryLocation)), port_(port) {}

ProductionConnection::~ProductionConnection() {
    // The session is closed through the library, so it goes first. Rows never committed go
    // with it, as the server drops them.
    session_.reset();
    library_.reset();
}

void ProductionConnection::Connected(bool on) {
    if (on == Connected())
        return;
    inTransaction_ = false;
    maxPacket_ = 0;
    if (!on) {
        session_.reset();
        return;
    }
    if (!library_)
        library_ = std::make_unique<ClientLibrary>(libraryLocation_);
    session_ = std::make_unique<MysqlSession>(
        library_->Api(),
        MysqlSession::Settings{host_, user_, password_, kDatabase, port_, tls_, libraryLocation_});
}

std::string ProductionConnection::Node() const {
    if (!session_)
        return {};
    return (host_.empty() ? std::string("localhost") : host_) + ":" + std::to_string(port_);
}

MysqlSession& ProductionConnection::Session() {
    Connected(true);
    return *session_;
}

std::size_t ProductionConnection::BatchBytes() {
    if (maxPacket_ == 0) {
        MysqlSession& session = Session();
        session.Execute("select @@max_allowed_packet");
        const auto result = session.StoreResult();
        const auto cell = result && result->HasRow() ? result->Cell(0) : std::nullopt;
        std::size_t bytes = 1024 * 1024;
        if (cell) {
            const auto [end, error] =
                std::from_chars(cell->data(), cell->data() + cell->size(), bytes);
            if (error != std::errc() || end != cell->data() + cell->size() || bytes == 0) {
                throw Error("The production server reported max_allowed_packet as '" +
                            std::string(*cell) + "', which is no size in bytes");
            }
        }
        maxPacket_ = bytes;
    }
    return std::min(batch_.bytes, maxPacket_ / 4);
}

void ProductionConnection::Begin() {
    Session().Execute("START TRANSACTION");
    inTransaction_ = true;
}

void ProductionConnection::Commit() {
    Session().Execute("COMMIT");
    inTransaction_ = false;
}

void ProductionConnection::Rollback() noexcept {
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

}  // namespace zv
