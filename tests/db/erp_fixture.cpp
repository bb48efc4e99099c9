/*
 * Supplies the ERP tests with connection strings, a throwaway database schema and a server that
 * never answers. ErpSchema creates an empty schema when constructed, while its table layouts stay
 * in memory; tests adjust them with Type and Drop, and Create then turns them into tables. Changes
 * made after Create do not reach the database. The destructors drop the schema and stop the
 * listener's thread.
 */
#include "tests/db/erp_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "db/erp/odbc_connection_string.h"
#include "tests/support/servers.h"

namespace zv::test {

namespace {

// Ranges of different length are unequal, so "server" does not match "servername" and WithServer
// has to test for both.
bool SameKeyword(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The port in the address stays 0, so the system picks a free one and getsockname reads it back.
// The caller owns the returned descriptor; on failure it is closed here and port is left
// unchanged.
int Listening(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

std::string ErpConnectionString() {
    return ServerSetting("ZV_ERP_CONNECTION");
}

// The values go in unquoted, so neither may contain a semicolon. The deadline test finds and
// replaces the exact text "Initial Catalog=NEGOCIO", so its spelling must stay.
std::string AdoConnectionString(std::string_view login, std::string_view password) {
    return "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=" +
           ServerSetting("ZV_TDS_HOST") + "," + ServerSetting("ZV_TDS_PORT") +
           ";Initial Catalog=NEGOCIO;User ID=" + std::string(login) +
           ";Password=" + std::string(password);
}

// Drops the old server and port pairs so that they cannot compete with the new ones appended at
// the end. The result has no closing semicolon, so a caller adding a pair must begin with one, as
// ErpDriverString does.
std::string WithServer(std::string_view odbc, std::string_view host, int port) {
    std::string out;
    for (const auto& [keyword, value] : ParseOdbcConnectionString(odbc)) {
        if (SameKeyword(keyword, "server") || SameKeyword(keyword, "servername") ||
            SameKeyword(keyword, "port")) {
            continue;
        }
        out += keyword + "=" + Braced(value) + ";";
    }
    return out + "Server=" + std::string(host) + ";Port=" + std::to_string(port);
}

ErpSchema::ErpSchema()
    : name_("zv_erp_test_" + std::to_string(::getpid()) + "_" +
            std::to_string(std::random_device{}() % 1000000)),
      connectionString_(ErpConnectionString() + ";ConnSettings={SET search_path TO " + name_ + "}"),
      tables_{
          {"ComPedCli",
           {{"codemp", "char(10)"},
            {"codser", "char(2)"},
            {"codeje", "int"},
            {"codped", "float8"},
            {"linped", "float8"},
            {"numlin", "float8"},
            {"codart", "varchar(20)"},
            {"cantidad", "float8"},
            {"servidos", "float8"},
            {"anulados", "float8"}}},
          {"cabpedcli",
           {{"codemp", "char(10)"},
            {"codser", "char(2)"},
            {"codeje", "int"},
            {"codped", "float8"},
            {"fecped", "timestamp"},
            {"fecser", "timestamp"},
            {"nomcli", "varchar(50)"},
            {"DirEnvio", "varchar(50)"},
            {"CpoEnvio", "char(10)"},
            {"PobEnvio", "char(30)"},
            {"CodProvincia", "char(5)"},
            {"ObsPed", "varchar(4000)"}}},
          {"articulos",
           {{"codemp", "char(10)"}, {"codart", "varchar(20)"}, {"desart", "char(50)"}}},
          {"LinPedCli",
           {{"codemp", "char(10)"},
            {"codser", "char(2)"},
            {"codeje", "int"},
            {"codped", "float8"},
            {"linped", "float8"},
            {"ObsLin", "varchar(4000)"}}},
      } {
    // The connection's search_path names a schema that does not exist yet. PostgreSQL accepts
    // that, so the same string serves to create the schema and later to reach its tables by bare
    // name.
    admin_.ConnectionString(connectionString_);
    Run("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    Run("CREATE SCHEMA " + name_);
}

std::string ErpSchema::AdoConnectionString() const {
    // The schema's name doubles as the login. The test:: prefix is needed because this member
    // hides the free function of the same name.
    return test::AdoConnectionString(name_, ServerSetting("ZV_TDS_PASSWORD"));
}

ErpSchema::~ErpSchema() {
    // An exception leaving a destructor would end the whole test program.
    try {
        Run("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    } catch (const std::exception&) {
        // A schema left behind harms no other test: each works in one of its own.
    }
}

// Returns a reference into tables_, so changing the result changes what Create builds. A
// misspelled name throws instead of leaving the layout silently unaltered.
ErpSchema::Column& ErpSchema::Find(std::string_view table, std::string_view column) {
    for (auto& t : tables_) {
        if (!SameKeyword(t.name, table))
            continue;
        for (auto& c : t.columns) {
            if (SameKeyword(c.name, column))
                return c;
        }
    }
    throw std::logic_error("no column " + std::string(table) + "." + std::string(column));
}

void ErpSchema::Type(std::string_view table, std::string_view column, std::string_view type) {
    Find(table, column).type = type;
}

void ErpSchema::Drop(std::string_view table, std::string_view column) {
    // An empty type marks the column as left out. The entry itself stays, so a later call to Type
    // brings it back.
    Find(table, column).type.clear();
}

void ErpSchema::Create() {
    for (const auto& table : tables_) {
        std::string sql = "CREATE TABLE " + table.name + " (";
        bool first = true;
        for (const auto& column : table.columns) {
            if (column.type.empty())
                continue;
            // Commas depend on what has been written, not on position: with codemp dropped,
            // articulos still begins cleanly with codart.
            if (!first)
                sql += ", ";
            sql += column.name + " " + column.type;
            first = false;
        }
        Run(sql + ")");
    }
}

void ErpSchema::Run(std::string_view sql) {
    // Opening an open connection does nothing, so each call can ask for it.
    admin_.Open();
    admin_.NewStatement().ExecDirect(sql);
}

SilentListener::SilentListener() {
    // Listening starts before the thread does, so clients can connect as soon as the constructor
    // returns.
    socket_ = Listening(port_);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd wait{socket_, POLLIN, 0};
            // The 50 ms limit lets the loop notice stop_; a blocking accept could keep the
            // destructor waiting in join.
            if (::poll(&wait, 1, 50) > 0) {
                const int fd = ::accept(socket_, nullptr, nullptr);
                // Accepted sockets are kept open, since closing one would give the client an end
                // of stream instead of silence.
                if (fd >= 0)
                    accepted_.push_back(fd);
            }
        }
    });
}

SilentListener::~SilentListener() {
    // The thread uses socket_ and accepted_, so it must have ended before either is closed or read
    // here.
    stop_ = true;
    thread_.join();
    for (int fd : accepted_)
        ::close(fd);
    ::close(socket_);
}

}  // namespace zv::test
