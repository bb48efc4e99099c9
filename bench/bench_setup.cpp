/*
 * Prepares a benchmark run: reads from the environment where the servers are, writes the
 * config.ini for the measured program, and brings the production tables to the same start.
 * FromEnvironment fills the fields before WriteConfig puts them in the file, so a setup whose
 * fields change, as in ChunkedErp, has to be written again. The port and the client library are
 * not in the file and travel in ProgramArgs.
 */
#include "bench/bench_setup.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/error.h"

namespace zv::bench {

namespace {

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so that it fails here by name and not later as a
    // connection error.
    if (value == nullptr || *value == '\0') {
        throw Error(std::string(name) +
                    " is not set: source the file that `scripts/servers start` prints");
    }
    return value;
}

}  // namespace

MysqlSettings MysqlFromEnvironment() {
    MysqlSettings server;
    server.host = Setting("ZV_MYSQL_HOST");
    server.port = static_cast<unsigned>(std::stoul(Setting("ZV_MYSQL_PORT")));
    server.user = Setting("ZV_MYSQL_USER");
    server.password = Setting("ZV_MYSQL_PASSWORD");
    return server;
}

BenchSetup BenchSetup::FromEnvironment(std::string program, std::string workDir, bool galera) {
    BenchSetup setup;
    setup.program = std::move(program);
    setup.workDir = std::move(workDir);
    if (galera) {
        for (const char* port : {"ZV_GALERA_PORT_1", "ZV_GALERA_PORT_2", "ZV_GALERA_PORT_3"}) {
            MysqlSettings node;
            node.host = "127.0.0.1";
            node.port = static_cast<unsigned>(std::stoul(Setting(port)));
            node.user = Setting("ZV_GALERA_USER");
            node.password = Setting("ZV_GALERA_PASSWORD");
            setup.otherNodes.push_back(node);
        }
        // The first node becomes the main server and leaves the list: of three nodes, `mysql` gets
        // the first and `otherNodes` keeps the second and third.
        setup.mysql = setup.otherNodes.front();
        setup.otherNodes.erase(setup.otherNodes.begin());
        setup.productionHosts = Setting("ZV_GALERA_HOSTS");
    } else {
        setup.mysql = MysqlFromEnvironment();
        setup.productionHosts = setup.mysql.host;
    }
    setup.mysqlLibrary = Setting("ZV_MYSQL_LIBRARY");
    setup.erpConnection = Setting("ZV_ERP_CONNECTION");
    setup.WriteConfig();
    return setup;
}

BenchSetup BenchSetup::ChunkedErp() const {
    BenchSetup chunked = *this;
    // Has psqlODBC read through a cursor, 1000 rows at a time.
    chunked.erpConnection += ";UseDeclareFetch=1;Fetch=1000";
    chunked.workDir += "/chunked-erp";
    // A folder left by an earlier run is used again, and its config.ini is overwritten.
    if (::mkdir(chunked.workDir.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error("cannot make " + chunked.workDir);
    chunked.WriteConfig();
    return chunked;
}

void BenchSetup::WriteConfig() const {
    const BenchSetup& setup = *this;
    const std::string config = setup.workDir + "/config.ini";
    // Binary leaves the line ends as written below. The mode is set once the file exists and
    // before the password goes in.
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    ::chmod(config.c_str(), 0600);
    out << setup.productionHosts << "\r\n"
        << setup.mysql.user << "\r\n"
        << setup.mysql.password << "\r\n"
        << "\r\n"
        << setup.erpConnection << "\r\n";
    if (!out.flush())
        throw Error("cannot write " + config);
}

std::vector<std::string> BenchSetup::ProgramArgs(int cycles, int interval) const {
    return {"--headless",      "--verbose",
            "--config",        workDir + "/config.ini",
            "--cycles",        std::to_string(cycles),
            "--interval",      std::to_string(interval),
            "--mysql-port",    std::to_string(mysql.port),
            "--mysql-library", mysqlLibrary};
}

void ResetProduction(MysqlLink& admin, const std::vector<MysqlLink*>& nodes) {
    for (const char* table :
         {"pedidospendientes", "pedidostmp", "articulos", "pedidos", "lineaspedidos"}) {
        admin.Run(std::string("TRUNCATE TABLE ") + table);
    }
    std::vector<MysqlLink*> servers{&admin};
    // The truncation reaches the other nodes through the cluster; a node still applying it could
    // make new dirty pages after its count had reached 0.
    for (MysqlLink* node : nodes) {
        // A read that waits until the node has applied every earlier commit of the cluster.
        node->Run("SET STATEMENT wsrep_sync_wait = 1 FOR SELECT 1 FROM lineaspedidos LIMIT 1");
        servers.push_back(node);
    }
    WriteOutDirtyPages(servers);
}

void WriteOutDirtyPages(MysqlLink& admin) {
    WriteOutDirtyPages(std::vector<MysqlLink*>{&admin});
}

void WriteOutDirtyPages(const std::vector<MysqlLink*>& servers) {
    // Pages the last run left dirty would otherwise be written out in the middle of a later
    // one, when the redo log fills: write them now, and wait until they are. The servers of a
    // cluster write theirs side by side.
    std::vector<std::string> most;
    // The old limit is kept for the last loop, at the same index as its server. A server may be
    // listed only once: a second reading would save the 0 just set and leave it in force.
    for (MysqlLink* server : servers) {
        most.push_back(server->Scalar("SELECT @@innodb_max_dirty_pages_pct"));
        server->Run("SET GLOBAL innodb_max_dirty_pages_pct = 0");
    }
    // One minute for all servers together: if the first needs 50 s, 10 are left for the rest.
    // Running out is no error, and the old limits are still put back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (MysqlLink* server : servers) {
        while (server->Scalar("SELECT variable_value FROM information_schema.global_status WHERE "
                              "variable_name = 'INNODB_BUFFER_POOL_PAGES_DIRTY'") != "0" &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    for (std::size_t i = 0; i < servers.size(); ++i)
        servers[i]->Run("SET GLOBAL innodb_max_dirty_pages_pct = " + most[i]);
}

}  // namespace zv::bench
