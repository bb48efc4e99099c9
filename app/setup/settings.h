#pragma once

#include <chrono>
#include <string>

#include "db/production/tls_settings.h"

namespace zv::app {

// What the command line sets on the synchroniser; config.ini brings the rest. Its defaults are
// the option table's (app/setup/option_table.cpp): Options() sets them.
struct Settings {
    std::string configFile;                // empty: DefaultConfigFile
    std::chrono::milliseconds interval{};  // between ticks
    std::string mysqlLibrary;              // empty: the client library the build found
    unsigned mysqlPort = 0;
    MysqlTlsMode mysqlTls{};
    std::string mysqlCa;  // empty: the system's CA store (verifying modes only)
    // Deadlines, 0 for none: the production connect (each host) and every later wait for the
    // production server; the ERP login, and each ERP statement and call of the ERP connection.
    std::chrono::seconds mysqlConnectTimeout{};
    std::chrono::seconds mysqlTimeout{};
    std::chrono::seconds erpLoginTimeout{};
    std::chrono::seconds erpTimeout{};
    std::string erpDriver;  // ODBC driver for an ADO-style ERP string
};

}  // namespace zv::app
