#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "db/erp/erp_connection.h"
#include "tests/support/link_deadlines.h"

namespace zv::test {

// The ERP stand-in's ODBC connection string, as scripts/servers publishes it.
std::string ErpConnectionString();

// The ADO string of the TDS server in front of the stand-in, for `login` (a schema's name, or
// "dbo" for the stand-in's own tables) with `password`.
std::string AdoConnectionString(std::string_view login, std::string_view password);

// `odbc` aimed at another server: its Server and Port replaced.
std::string WithServer(std::string_view odbc, std::string_view host, int port);

// A schema of its own on the ERP stand-in holding the four ERP tables, their column types
// adjustable before Create(); dropped with everything in it at the end.
class ErpSchema {
  public:
    ErpSchema();
    ~ErpSchema();
    ErpSchema(const ErpSchema&) = delete;
    ErpSchema& operator=(const ErpSchema&) = delete;

    void Type(std::string_view table, std::string_view column, std::string_view type);
    void Drop(std::string_view table, std::string_view column);
    void Create();
    // Runs one statement with the schema first on the search path.
    void Run(std::string_view sql);
    // A connection string whose sessions see the schema's tables and nothing else.
    const std::string& ConnectionString() const { return connectionString_; }
    // The same tables through the TDS server and FreeTDS: the ADO string a desktop site has in
    // config.ini, logging in as the schema (the server's logins see the schema of their name).
    std::string AdoConnectionString() const;
    const std::string& Name() const { return name_; }

  private:
    struct Column {
        std::string name, type;
    };
    struct Table {
        std::string name;
        std::vector<Column> columns;
    };
    Column& Find(std::string_view table, std::string_view column);

    std::string name_;
    std::string connectionString_;
    std::vector<Table> tables_;
    ErpConnection admin_{"FreeTDS", test::kErpDeadlines};
};

// A TCP listener on 127.0.0.1 that accepts connections and never says a word.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

  private:
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> accepted_;
    std::thread thread_;
};

}  // namespace zv::test
