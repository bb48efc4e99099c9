/*
 * Asks the server which of the cycle's tables have an engine without transactions, and turns a
 * non-empty answer into an error for runs that must be undone. RequireTransactions has to be
 * called before the first write, since it only looks and takes nothing back.
 */
#include "sync/transactional_tables.h"

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "platform/error.h"
#include "sync/production_tables.h"

namespace zv {

std::vector<TableEngine> TablesWithoutTransactions(MysqlSession& session) {
    std::string names;
    // Builds a list such as 'articulos', 'pedidos' for the IN clause.
    for (const std::string_view table : kCycleTables)
        names += (names.empty() ? "'" : ", '") + std::string(table) + "'";
    // The left join keeps a table whose engine the server does not list; its missing TRANSACTIONS
    // value then counts as NO, so an unknown engine is reported and not passed over.
    session.Execute(
        "SELECT t.TABLE_NAME, IFNULL(t.ENGINE, '') FROM information_schema.TABLES t LEFT JOIN "
        "information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE() "
        "AND t.TABLE_TYPE = 'BASE TABLE' AND t.TABLE_NAME IN (" +
        names +
        ") AND IFNULL(e.TRANSACTIONS, 'NO') <> 'YES' "
        "ORDER BY t.TABLE_NAME");
    const auto result = session.StoreResult();
    std::vector<TableEngine> tables;
    for (; result && result->HasRow(); result->Next()) {
        tables.push_back(
            {std::string(result->Cell(0).value_or("")), std::string(result->Cell(1).value_or(""))});
    }
    return tables;
}

void RequireTransactions(MysqlSession& session) {
    const std::vector<TableEngine> tables = TablesWithoutTransactions(session);
    if (tables.empty())
        return;
    std::string list;
    for (const TableEngine& t : tables)
        list += (list.empty() ? "" : ", ") + t.table + " (" + t.engine + ")";
    throw Error("A dry run cannot take back what it writes to " + list +
                ", whose engine has no transactions; nothing was run. Run it against a copy of "
                "the production database, or convert the tables to InnoDB");
}

}  // namespace zv
