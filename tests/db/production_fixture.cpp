/*
 * Opens connections to the private test server from its settings and runs SQL on them for the
 * database tests. RunStatement and FirstColumn do the work on the connection's session; TableText
 * and the fixture's methods build their SQL and go through those two. SetUp must come first, since
 * Table, Run and Scalar use the connection it makes, and TearDown drops over that same connection
 * the tables that Table recorded.
 */
#include "tests/db/production_fixture.h"

#include <unistd.h>

#include <algorithm>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/servers.h"

namespace zv::test {

std::unique_ptr<ProductionConnection> ServerConnection(std::string password) {
    auto connection = std::make_unique<ProductionConnection>(
        ServerSetting("ZV_MYSQL_LIBRARY"),
        static_cast<unsigned>(std::stoul(ServerSetting("ZV_MYSQL_PORT"))),
        test::kProductionDeadlines);
    connection->Hosts(ServerSetting("ZV_MYSQL_HOST"));
    connection->User(ServerSetting("ZV_MYSQL_USER"));
    connection->Password(std::move(password));
    return connection;
}

std::unique_ptr<ProductionConnection> ServerConnection() {
    return ServerConnection(ServerSetting("ZV_MYSQL_PASSWORD"));
}

long long RunStatement(ProductionConnection& connection, const std::string& sql) {
    MysqlSession& session = connection.Session();
    session.Execute(sql);
    // Takes up any rows the statement gave, though they are dropped here: MySQL refuses the next
    // statement while a result is pending.
    session.StoreResult();
    return session.AffectedRows();
}

std::vector<std::string> FirstColumn(ProductionConnection& connection, const std::string& sql,
                                     std::string_view null) {
    MysqlSession& session = connection.Session();
    session.Execute(sql);
    std::vector<std::string> rows;
    const auto result = session.StoreResult();
    for (; result && result->HasRow(); result->Next()) {
        const auto cell = result->Cell(0);
        rows.push_back(std::string(cell ? *cell : null));
    }
    return rows;
}

std::vector<std::string> TableText(ProductionConnection& connection, const std::string& table) {
    std::string list;
    for (const auto& column :
         FirstColumn(connection,
                     "select column_name from information_schema.columns where "
                     "table_schema = 'manufab' and table_name = '" +
                         table + "' order by ordinal_position")) {
        // concat_ws skips NULL arguments, so without ifnull a row (1, NULL, 3) would read "1|3"
        // instead of "1|NULL|3".
        list += (list.empty() ? "" : ", ") + ("ifnull(cast(`" + column + "` as char), 'NULL')");
    }
    // Every column as text, joined in the server, so the comparison shows what is stored.
    auto rows = FirstColumn(connection, "select concat_ws('|', " + list + ") from " + table, "");
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ProductionTest::SetUp() {
    connection = ServerConnection();
}

void ProductionTest::TearDown() {
    for (const auto& table : tables_)
        Run("drop table if exists " + table);
}

std::string ProductionTest::Table(std::string_view base, std::string_view columns) {
    std::string name = "zvt" + std::to_string(::getpid()) + "_" + std::string(base);
    // Clears a leftover of the same name, as from a killed run whose process id came round again;
    // process 4711 and base "keyed" give "zvt4711_keyed".
    Run("drop table if exists " + name);
    Run("create table " + name + " (" + std::string(columns) + ")");
    tables_.push_back(name);
    return name;
}

long long ProductionTest::Run(const std::string& sql) {
    return RunStatement(*connection, sql);
}

std::string ProductionTest::Scalar(const std::string& sql) {
    // As a scalar subquery, a query without rows yields NULL and one with several rows is an
    // error; text beyond 4000 characters is cut.
    const auto rows = FirstColumn(*connection, "select cast((" + sql + ") as char(4000))");
    return rows.empty() ? "NULL" : rows.front();
}

}  // namespace zv::test
