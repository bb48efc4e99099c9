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
    if (value == nullptr || *value == '\0') {
        throw Error(std::string(name) +
                    " is not set: source the file that `scripts/servers start` prints");
    }
    return value;
}

}  // namespace

BenchSetup BenchSetup::FromEnvironment(std::string program, std::string workDir) {
    BenchSetup setup;
    setup.program = std::move(program);
    setup.workDir = std::move(workDir);
    setup.mysql.host = Setting("ZV_MYSQL_HOST");
    setup.mysql.port = static_cast<unsigned>(std::stoul(Setting("ZV_MYSQL_PORT")));
    setup.mysql.user = Setting("ZV_MYSQL_USER");
    setup.mysql.password = Setting("ZV_MYSQL_PASSWORD");
    setup.mysqlLibrary = Setting("ZV_MYSQL_LIBRARY");
    setup.erpConnection = Setting("ZV_ERP_CONNECTION");
    setup.WriteConfig();
    return setup;
}

BenchSetup BenchSetup::ChunkedErp() const {
    BenchSetup chunked = *this;
    chunked.erpConnection += ";UseDeclareFetch=1;Fetch=1000";
    chunked.workDir += "/chunked-erp";
    if (::mkdir(chunked.workDir.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error("cannot make " + chunked.workDir);
    chunked.WriteConfig();
    return chunked;
}

void BenchSetup::WriteConfig() const {
    const BenchSetup& setup = *this;
    const std::string config = setup.workDir + "/config.ini";
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    ::chmod(config.c_str(), 0600);
    out << setup.mysql.host << "\r\n"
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

void ResetProduction(MysqlLink& admin) {
    for (const char* table :
         {"pedidospendientes", "pedidostmp", "articulos", "pedidos", "lineaspedidos"}) {
        admin.Run(std::string("TRUNCATE TABLE ") + table);
    }
    WriteOutDirtyPages(admin);
}

void WriteOutDirtyPages(MysqlLink& admin) {
    // Pages the last run left dirty would otherwise be written out in the middle of a later
    // one, when the redo log fills: write them now, and wait until they are.
    const std::string most = admin.Scalar("SELECT @@innodb_max_dirty_pages_pct");
    admin.Run("SET GLOBAL innodb_max_dirty_pages_pct = 0");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (admin.Scalar("SELECT variable_value FROM information_schema.global_status WHERE "
                        "variable_name = 'INNODB_BUFFER_POOL_PAGES_DIRTY'") != "0" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    admin.Run("SET GLOBAL innodb_max_dirty_pages_pct = " + most);
}

}  // namespace zv::bench
