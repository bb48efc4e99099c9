#pragma once

#include <string>
#include <vector>

#include "bench/mysql_link.h"

namespace zv::bench {

// Where the program, its servers and its client library are; the servers' settings come from
// the environment that `scripts/servers start` writes (ZV_MYSQL_*, ZV_ERP_CONNECTION).
struct BenchSetup {
    std::string program;
    MysqlSettings mysql;  // the floor's production server: the first node of a cluster
    // Line 1 of config.ini: the server above, or the nodes of the cluster (ZV_GALERA_HOSTS).
    std::string productionHosts;
    std::vector<MysqlSettings> otherNodes;  // of the cluster
    std::string mysqlLibrary;
    std::string erpConnection;
    std::string workDir;  // private: holds config.ini, which carries the password

    // Reads the environment and writes config.ini into `workDir`; with `galera` the cluster's
    // settings (ZV_GALERA_*).
    static BenchSetup FromEnvironment(std::string program, std::string workDir, bool galera);

    // The same with the ERP read in chunks, as a site's driver reads SQL Server (FreeTDS
    // streams the rows), where psqlODBC by default holds a whole result before the first row:
    // config.ini in a folder of its own below `workDir`.
    BenchSetup ChunkedErp() const;

    // Writes config.ini into `workDir`.
    void WriteConfig() const;

    // Arguments of a headless run with a summary line per cycle.
    std::vector<std::string> ProgramArgs(int cycles, int interval) const;
};

// The single production server of the environment that `scripts/servers start` writes.
MysqlSettings MysqlFromEnvironment();

// Empties the production tables a cycle writes and lets the server write out its dirty pages:
// the same start for every measured cycle. On a cluster `nodes` are the other nodes: each
// first applies what the cluster committed, then writes out its pages too.
void ResetProduction(MysqlLink& admin, const std::vector<MysqlLink*>& nodes = {});

// Lets the server write out its dirty pages and waits until it has, as it does in the ten
// seconds between two cycles of a running program.
void WriteOutDirtyPages(MysqlLink& admin);
void WriteOutDirtyPages(const std::vector<MysqlLink*>& servers);

}  // namespace zv::bench
