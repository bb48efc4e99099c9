/*
 * Sets up and drives one sync test: SetUp makes the ERP schema, gets a production session, empties
 * the production tables and writes config.ini into the test's temporary directory. A test then
 * seeds the ERP, runs the built program on that config as a child process, and reads what reached
 * production through the fixture's own session. Production, Table, Query and Reconnect all use
 * that session, so they work only between SetUp and TearDown.
 */
#include "tests/e2e/sync_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "tests/db/production_fixture.h"
#include "tests/support/servers.h"

namespace zv::test {

// Create comes first, so a derived fixture that changes ERP column types does so before calling
// this, as ErpTextTest does.
void SyncTest::SetUp() {
    erp.Create();
    connection_ = ServerConnection();
    // Rows left by an earlier test would otherwise show up in the contents and counts that tests
    // compare.
    for (const char* table : {"pedidospendientes", "pedidostmp", "articulos", "pedidos",
                              "lineaspedidos", "lineaspedidostmp"}) {
        Production(std::string("delete from ") + table);
    }
    WriteConfig(ErpLine());
}

std::string SyncTest::ErpLine() const {
    const char* link = std::getenv("ZV_TEST_ERP_LINK");
    if (link != nullptr && std::string_view(link) == "freetds")
        return erp.AdoConnectionString();
    return erp.ConnectionString();
}

void SyncTest::WriteConfig(const std::string& erpLine) {
    std::ofstream(dir / "config.ini", std::ios::binary | std::ios::trunc)
        << ServerSetting("ZV_MYSQL_HOST") << "\r\n"
        << ServerSetting("ZV_MYSQL_USER") << "\r\n"
        << ServerSetting("ZV_MYSQL_PASSWORD") << "\r\n"
        << "\r\n"
        << erpLine << "\r\n";
    std::filesystem::permissions(dir / "config.ini", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write);
}

// A derived TearDown that still needs the production session must use it before calling this.
void SyncTest::TearDown() {
    connection_.reset();
}

void SyncTest::SeedOrderBook() {
    erp.Run(
        "INSERT INTO articulos VALUES ('E1', 'TOR-M8', 'Tornillo M8'), "
        "('E1', 'TUE-M8', 'Tuerca M8'), ('E1', 'ARA-08', 'Arandela 8')");
    erp.Run(
        "INSERT INTO cabpedcli VALUES "
        "('E1', 'A', 2026, 1001, '2026-12-01 09:15', '2026-12-20', 'Talleres Muñoz', "
        "'Calle Mayor 1', '46980', 'Paterna', '46', 'Urgente'), "
        "('E1', 'A', 2026, 1002, '2026-12-02 10:00', '2026-12-21', 'Carpintería O''Brien', "
        "'Plaza 2', '31001', 'Pamplona', '31', ''), "
        "('E1', 'A', 2026, 990, '2026-11-01', '2026-11-30', 'Servido', '', '', '', '', '')");
    erp.Run(
        "INSERT INTO ComPedCli VALUES "
        "('E1', 'A', 2026, 1001, 1, 10, 'TOR-M8', 500, 0, 0), "
        "('E1', 'A', 2026, 1001, 2, 20, 'TUE-M8', 100, 50, 0), "
        "('E1', 'A', 2026, 1002, 1, 10, 'TOR-M8', 2.5, 0, 0), "
        "('E1', 'A', 2026, 990, 1, 10, 'ARA-08', 5, 5, 0)");
    erp.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 1, 'Cajas de 100'), "
        "('E1', 'A', 2026, 1001, 2, NULL), ('E1', 'A', 2026, 1002, 1, 'Medio \"kilo\"'), "
        "('E1', 'A', 2026, 990, 1, '')");
}

app::test::ChildProcess::Spec SyncTest::Program(int cycles, int interval) const {
    app::test::ChildProcess::Spec spec;
    spec.executable = zv::test::Program();
    spec.args = {"--headless",      "--verbose",
                 "--config",        (dir / "config.ini").string(),
                 "--cycles",        std::to_string(cycles),
                 "--interval",      std::to_string(interval),
                 "--mysql-port",    ServerSetting("ZV_MYSQL_PORT"),
                 "--mysql-library", ServerSetting("ZV_MYSQL_LIBRARY")};
    spec.env = {{"DISPLAY", std::nullopt}, {"NOTIFY_SOCKET", std::nullopt}};
    return spec;
}

app::test::ChildProcess::Result SyncTest::RunCycles(int cycles) {
    return app::test::Run(Program(cycles));
}

// The connection object is kept, so references from ProductionSession stay valid.
void SyncTest::Reconnect() {
    connection_->Close();
}

void SyncTest::Production(const std::string& sql) {
    RunStatement(*connection_, sql);
}

std::vector<std::string> SyncTest::Table(const std::string& table) {
    return TableText(*connection_, table);
}

std::vector<std::string> SyncTest::Query(const std::string& sql) {
    return FirstColumn(*connection_, sql, "");
}

}  // namespace zv::test
