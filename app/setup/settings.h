#pragma once

#include <chrono>
#include <string>

#include "db/production/tls_settings.h"

namespace zv::app {

// What the command line sets on the synchroniser; config.ini brings the rest. The defaults here
// are the program's only ones.
struct Settings {
    std::string configFile;                     // empty: DefaultConfigFile
    std::chrono::milliseconds interval{10000};  // between ticks
    std::string mysqlLibrary;                   // empty: the client library the build found
    unsigned mysqlPort = 3306;
    MysqlTlsMode mysqlTls = MysqlTlsMode::Preferred;
    std::string mysqlCa;  // empty: the system's CA store (verifying modes only)
    // Deadlines, 0 for none: the production connect (each host) and every later wait for the
    // production server; the ERP login, and each ERP statement and call of the ERP connection.
    std::chrono::seconds mysqlConnectTimeout{10};
    std::chrono::seconds mysqlTimeout{60};
    std::chrono::seconds erpLoginTimeout{15};
    std::chrono::seconds erpTimeout{30};
    std::string erpDriver = "FreeTDS";  // ODBC driver for an ADO-style ERP string
};

}  // namespace zv::app
