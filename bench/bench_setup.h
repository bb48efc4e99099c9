#pragma once

#include <string>
#include <vector>

#include "bench/mysql_link.h"

namespace zv::bench {

// Where the program, its servers and its client library are; the servers' settings come from
// the environment that `scripts/servers start` writes (ZV_MYSQL_*, ZV_ERP_CONNECTION).
struct BenchSetup {
    std::string program;
    MysqlSettings mysql;
    std::string mysqlLibrary;
    std::string erpConnection;
    std::string workDir;  // private: holds config.ini, which carries the password

    // Reads the environment and writes config.ini into `workDir`.
    static BenchSetup FromEnvironment(std::string program, std::string workDir);

    // The same with the ERP read in chunks, as a site's driver reads SQL Server (FreeTDS
    // streams the rows), where psqlODBC by default holds a whole result before the first row:
    // config.ini in a folder of its own below `workDir`.
    BenchSetup ChunkedErp() const;

    // Writes config.ini into `workDir`.
    void WriteConfig() const;

    // Arguments of a headless run with a summary line per cycle.
    std::vector<std::string> ProgramArgs(int cycles, int interval) const;
};

// Empties the production tables a cycle writes and lets the server write out its dirty pages:
// the same start for every measured cycle.
void ResetProduction(MysqlLink& admin);

// Lets the server write out its dirty pages and waits until it has, as it does in the ten
// seconds between two cycles of a running program.
void WriteOutDirtyPages(MysqlLink& admin);

}  // namespace zv::bench
