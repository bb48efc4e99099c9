#pragma once

#include <string>

namespace zv::app {

// TLS asked of the production link; each mode asks more than the one before (--mysql-tls).
enum class MysqlTls { Disabled, Preferred, Required, VerifyCa, VerifyIdentity };

// What the command line sets on the main form; config.ini brings the rest. The defaults here
// are the program's only ones.
struct FormSettings {
    std::string configFile;    // empty: config.ini beside the executable
    int interval = 10000;      // ms between ticks
    std::string mysqlLibrary;  // empty: the client library the build found
    unsigned mysqlPort = 3306;
    MysqlTls mysqlTls = MysqlTls::Preferred;
    std::string mysqlCa;                // empty: the system's CA store (verifying modes only)
    std::string erpDriver = "FreeTDS";  // ODBC driver for an ADO-style ERP string
    bool window = false;                // desktop: the form has a visible window
};

}  // namespace zv::app
