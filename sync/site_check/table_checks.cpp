// The production tables: the snapshot and the staging table as the copy opens them, the tables
// the merges insert into by position, and which of them take part in transactions.
#include <exception>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/text.h"
#include "sync/merge_targets.h"
#include "sync/production_tables.h"
#include "sync/site_check/site_checks.h"
#include "sync/table_layout.h"
#include "sync/target_table.h"
#include "sync/transactional_tables.h"

namespace zv {

namespace {

// The columns of a table of the production database in their order; none when there is no
// such table or the account may see none of it.
std::vector<std::string> ColumnNames(MysqlSession& session, std::string_view table) {
    // The name is quoted as a string value, not as an identifier, because it is compared with a
    // column of information_schema. The order by ordinal position matters: the merge checks
    // compare these lists place by place.
    session.Execute(
        "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
        "TABLE_NAME = " +
        session.Quoted(table) + " ORDER BY ORDINAL_POSITION");
    const auto result = session.StoreResult();
    std::vector<std::string> names;
    // An answer without rows leaves the list empty, which the callers take to mean that the table
    // is absent or hidden from the account.
    for (; result && result->HasRow(); result->Next())
        names.emplace_back(result->Cell(0).value_or(""));
    return names;
}

// Opens the table with OpenTable, as SyncTable does at the start of a copy, so a renamed column or
// one of another kind shows up here as the same exception a cycle would meet.
void CheckCopyTable(Site& site, const TargetTable& target) {
    const std::string subject = "table " + std::string(target.table);
    try {
        const TableLayout layout = OpenTable(*site.session, target);
        // OpenTable gives no table name when the columns are not those of one table. Inserter
        // needs that name for its INSERT, so the check ends here, before any line that says the
        // table fits.
        if (layout.table.empty()) {
            site.findings.Fail(subject,
                               "not a plain table (a view that computes columns?): a "
                               "cycle cannot write its rows");
            return;
        }
        // For the snapshot this lists codemp, codser, codeje, codped and linped, the columns
        // marked as key, in the target's order.
        std::vector<std::string> key;
        for (const ColumnMap& column : target.columns) {
            if (column.key)
                key.emplace_back(column.target);
        }
        std::string text = std::to_string(target.columns.size()) +
                           " columns as the copy writes them; rows matched by the key (" +
                           Listed(key, ", ") + ")";
        std::vector<std::string> unnamed;
        // layout.source has one entry for each column of the table, and an empty one means that no
        // target column writes it. This is no failure: the insert gives such a column its DEFAULT,
        // but SyncTable then cannot match rows and rewrites the table.
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            if (!layout.source[i])
                unnamed.push_back(layout.columns[i]);
        }
        if (!unnamed.empty()) {
            text += "; " + Listed(unnamed) + (unnamed.size() == 1 ? " is" : " are") +
                    " named by no field, so every cycle empties the table and writes it in full";
        }
        site.findings.Ok(subject, text);
    } catch (const std::exception& e) {
        // OpenTable's message already names the target and the field; the text added here tells
        // the reader how to put the table right.
        site.findings.Fail(subject, std::string(e.what()) +
                                        " (give the column back its name and a type of the kind "
                                        "expected)");
    }
}

// A table a merge inserts into by position; `problem` says how its columns do not fit.
void CheckMergedTable(Site& site, std::string_view table, const std::string& problem,
                      const std::string& ok) {
    const std::string subject = "table " + std::string(table);
    // Relies on CheckTables having filled site.columns first. A table whose lookup threw got no
    // columns there, so it is reported in the same way as one that does not exist.
    if (site.columns[table].empty()) {
        site.findings.Fail(subject, "there is no table " + std::string(table) + " in " +
                                        ProductionConnection::kDatabase +
                                        " that this account may see");
    } else if (!problem.empty()) {
        site.findings.Fail(subject, problem);
    } else {
        site.findings.Ok(subject, ok);
    }
}

// A table a merge fills from another, `source`, which must be there to compare it with.
void CheckMergedFrom(Site& site, std::string_view table, std::string_view source,
                     const std::string& ok,
                     std::string (*problem)(std::span<const std::string>,
                                            std::span<const std::string>)) {
    // A skip and not a failure, since nothing can be said of this table without the other. The
    // sources used here, pedidostmp and pedidospendientes, are opened by CheckCopyTable, which
    // reports their own trouble.
    if (site.columns[source].empty()) {
        site.findings.Skip("table " + std::string(table),
                           "no table " + std::string(source) + " to compare it with");
        return;
    }
    // The comparison runs even when the merged table has no columns; CheckMergedTable looks at
    // that case first, so its message about the missing table wins over whatever the comparison
    // returned.
    CheckMergedTable(site, table, problem(site.columns[source], site.columns[table]), ok);
}

}  // namespace

void CheckTables(Site& site) {
    if (!site.session) {
        // Without a session each table still gets its own line, so that the report has the same
        // subjects whether or not production could be reached.
        for (const std::string_view table : kCycleTables)
            site.findings.Skip("table " + std::string(table), kNoProduction);
        return;
    }
    // The columns of all the tables are gathered before the first check, because a merged table is
    // compared with its source and both lists must be there by then.
    for (const std::string_view table : kCycleTables) {
        try {
            site.columns[table] = ColumnNames(*site.session, table);
        } catch (const std::exception&) {
            // Told below, where the table is opened.
        }
    }
    CheckCopyTable(site, kSnapshotTable);
    CheckCopyTable(site, kStagingTable);
    const auto& articles = site.columns["articulos"];
    // The text for a good result is built in any case but shown only when the table has columns
    // and ArticleTableProblem returns an empty string, so the fixed count in it is not printed for
    // a table that does not fit.
    CheckMergedTable(site, "articulos", ArticleTableProblem(articles),
                     "4 columns as the article insert writes them: " + Listed(articles, ", "));
    CheckMergedFrom(site, "pedidos", "pedidostmp",
                    std::to_string(site.columns["pedidos"].size()) +
                        " columns, those of pedidostmp in the same order, as the order insert "
                        "copies them",
                    OrderTableProblem);
    // lineaspedidos has a line key of its own before the columns it shares with pedidospendientes,
    // so it needs another comparison than the orders, whose two tables must agree from the first
    // column on.
    CheckMergedFrom(site, "lineaspedidos", "pedidospendientes",
                    std::to_string(site.columns["lineaspedidos"].size()) +
                        " columns, the line key first, those of pedidospendientes in the same "
                        "order, as the line insert copies them",
                    LineTableProblem);
}

void CheckTableEngines(Site& site) {
    const std::string subject = "table engines";
    if (!site.session) {
        site.findings.Skip(subject, kNoProduction);
        return;
    }
    try {
        // This is the same question RequireTransactions asks before a dry run, so a table named
        // here is one that would make the dry run refuse.
        const std::vector<TableEngine> plain = TablesWithoutTransactions(*site.session);
        if (plain.empty()) {
            site.findings.Ok(subject,
                             "every table takes part in transactions: a cycle commits "
                             "as one, and a failed one is rolled back");
            return;
        }
        std::vector<std::string> names;
        for (const TableEngine& t : plain)
            names.push_back(t.table + " (" + t.engine + ")");
        // A warning only, because a cycle can still run on such tables; what it loses is the
        // rollback.
        site.findings.Add(CheckLine::Outcome::Warning, subject,
                          Listed(names) +
                              " cannot roll back: readers may see a half-done cycle, a failed "
                              "one leaves what it wrote, and --dry-run refuses to run; ALTER "
                              "TABLE ... ENGINE=InnoDB changes that");
    } catch (const std::exception& e) {
        // When the question itself fails the engines are unknown, and that must not read as a good
        // result.
        site.findings.Fail(subject, e.what());
    }
}

}  // namespace zv
