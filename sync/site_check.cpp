/*
 * Tries out what a cycle needs on both servers and tells one line for each finding. Run opens the
 * production session and the ERP connection first; a failure there does not end it, but turns the
 * lines that depend on that connection into skipped ones. The column names of the cycle's tables
 * are read once and then shared by the merge checks and the rights checks. Findings passes each
 * line on at once and remembers whether any failed or was skipped, which becomes Run's answer. The
 * statements written here change no rows; the named lock is held only for a moment.
 */
#include "sync/site_check.h"

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "db/erp/erp_connection.h"
#include "db/erp/erp_reader.h"
#include "db/production/instance_lock.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "platform/error.h"
#include "sync/merge_targets.h"
#include "sync/production_rights.h"
#include "sync/production_tables.h"
#include "sync/row_maker.h"
#include "sync/table_layout.h"
#include "sync/target_table.h"
#include "sync/transactional_tables.h"
#include "sync/wanted_rows.h"

namespace zv {

namespace {

using Outcome = CheckLine::Outcome;

// Tells each line and keeps the tally.
class Findings {
  public:
    explicit Findings(const SiteCheck::Tell& tell) : tell_(tell) {}

    void Add(Outcome outcome, std::string subject, std::string text) {
        // A skipped check counts against the result like a failed one, since nothing is known of
        // its subject. A warning leaves the result as it is.
        if (outcome == Outcome::Failed || outcome == Outcome::Skipped)
            passed_ = false;
        tell_(CheckLine{outcome, std::move(subject), std::move(text)});
    }
    void Ok(std::string subject, std::string text) {
        Add(Outcome::Ok, std::move(subject), std::move(text));
    }
    void Fail(std::string subject, std::string text) {
        Add(Outcome::Failed, std::move(subject), std::move(text));
    }
    void Skip(std::string subject, const std::string& because) {
        Add(Outcome::Skipped, std::move(subject), "not checked: " + because);
    }
    bool Passed() const { return passed_; }

  private:
    // Held by reference, so the caller's function must outlive this object.
    const SiteCheck::Tell& tell_;
    bool passed_ = true;
};

std::string Cell(const MysqlResult& result, std::size_t column) {
    // NULL and an empty text come out alike here; Row keeps them apart.
    return std::string(result.Cell(column).value_or(""));
}

// The one row of a query, every cell as text (NULL as none).
std::vector<std::optional<std::string>> Row(MysqlSession& session, const std::string& sql) {
    session.Execute(sql);
    const auto result = session.StoreResult();
    // Callers index the cells straight away, so a query without a row has to throw here instead of
    // giving an empty vector.
    if (!result || !result->HasRow())
        throw Error("Can not open a Resultset");
    std::vector<std::optional<std::string>> row;
    for (std::size_t i = 0; i < result->Fields().size(); ++i) {
        const auto cell = result->Cell(i);
        // Copied into strings, so the cells can be used after the result is gone and the next
        // statement has run.
        row.push_back(cell ? std::optional<std::string>(*cell) : std::nullopt);
    }
    return row;
}

// The columns of a table of the production database in their order; none when there is no
// such table or the account may see none of it.
std::vector<std::string> ColumnNames(MysqlSession& session, std::string_view table) {
    // The order matters as much as the names: the merges insert by position, and the checks
    // compare these lists column by column.
    session.Execute(
        "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
        "TABLE_NAME = " +
        session.Quoted(table) + " ORDER BY ORDINAL_POSITION");
    const auto result = session.StoreResult();
    std::vector<std::string> names;
    for (; result && result->HasRow(); result->Next())
        names.push_back(Cell(*result, 0));
    return names;
}

std::string List(const std::vector<std::string>& items, std::string_view last = " and ") {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Three items a, b, c give "a, b and c"; with ", " as `last` they give "a, b, c", the form
        // a GRANT statement takes. One item stands alone and an empty list gives an empty text.
        if (i > 0)
            text += i + 1 == items.size() ? std::string(last) : std::string(", ");
        text += items[i];
    }
    return text;
}

bool LocalHost(std::string_view host) {
    // An empty host counts as this machine, as do the loopback names and addresses. It only
    // decides how an unencrypted link is judged.
    return host.empty() || host == "localhost" || host == "::1" || host.starts_with("127.");
}

// A privilege a cycle uses on a table: on all of its columns (none named) or on those named.
struct Need {
    std::string_view privilege;
    std::vector<std::string> columns;
};

// What each statement of a cycle does to each table: the copies read back, delete and insert
// the snapshot and the staging table; the merges read the keys of the tables they fill and
// insert whole rows; the description update changes one column of articulos.
std::vector<Need> Needs(std::string_view table) {
    // An empty column list stands for the whole table. DELETE has no column form in MySQL, so it
    // could not be narrowed anyway.
    if (table == "pedidospendientes" || table == "pedidostmp")
        return {{"SELECT", {}}, {"INSERT", {}}, {"DELETE", {}}};
    // Reading needs only the two key columns and the update only descripcion, so an account whose
    // rights are limited to those columns can still satisfy these two needs.
    if (table == "articulos")
        return {{"SELECT", {"ide", "id"}}, {"INSERT", {}}, {"UPDATE", {"descripcion"}}};
    if (table == "pedidos")
        return {{"SELECT", {"ide", "idser", "anyo", "id"}}, {"INSERT", {}}};
    // Reached for lineaspedidos, the one table of a cycle not named above. A table added to
    // kProductionTables would get this answer too, until it has a case of its own.
    return {{"SELECT", {"ide", "idser", "anyo", "idp", "id"}}, {"INSERT", {}}};
}

// On a Galera cluster: the lease table, the rights on it, and who holds the lease now.
void CheckLease(MysqlSession& session, Findings& findings, const std::string& lockName) {
    const std::string subject = std::string("lease table ") + kLeaseTable;
    // Every standard exception below becomes a failed line about the lease table, so Run still
    // returns its result.
    try {
        const auto exists =
            Row(session, std::string("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                     "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '") +
                             kLeaseTable + "'")[0];
        // Cells come as text, so the count is compared with "1" and not with a number.
        if (exists != "1") {
            findings.Fail(subject, std::string("missing: on a Galera cluster one synchroniser at a "
                                               "time writes by a lease in it; create it with: ") +
                                       kLeaseTableDdl);
            return;
        }
        const Account account = ReadAccount(session);
        // The rights are asked for on the three columns the lease uses, not on the table as a
        // whole.
        const std::vector<std::string> columns = {"name", "holder", "expires"};
        std::vector<std::string> held;
        std::vector<std::string> lacking;
        for (const char* privilege : {"SELECT", "INSERT", "UPDATE"}) {
            (Holds(account.grants, ProductionConnection::kDatabase, kLeaseTable, privilege, columns)
                 ? held
                 : lacking)
                .emplace_back(privilege);
        }
        // The lease itself is not looked at without the rights, as reading it needs SELECT.
        if (!lacking.empty()) {
            findings.Fail(subject, account.grantee + " lacks " + List(lacking) +
                                       ", which every cycle on a cluster uses; on the server: "
                                       "GRANT " +
                                       List(lacking, ", ") + " ON " +
                                       ProductionConnection::kDatabase + "." + kLeaseTable +
                                       " TO " + account.grantee);
            return;
        }
        // Ends with the bracket that closes the subquery; each use below opens its own.
        const std::string where =
            std::string(" FROM ") + kLeaseTable + " WHERE name = " + session.Quoted(lockName) + ")";
        // Each value is a subquery of its own, so a missing lease row gives three NULLs and not an
        // empty result, on which Row would throw. Expiry is compared on the server, so the clock
        // of this machine plays no part.
        const auto lease =
            Row(session, "SELECT (SELECT holder" + where + ", (SELECT expires > UTC_TIMESTAMP(6)" +
                             where + ", (SELECT CAST(expires AS CHAR)" + where);
        // Free means no lease row (NULL) or one that has run out ("0"). An empty optional is
        // unequal to "1", so the second test covers NULL as well.
        if (!lease[0] || lease[1] != "1") {
            findings.Ok(subject, List(held) +
                                     "; the lease is free: the first cycle with pending "
                                     "lines takes it");
        } else {
            // A lease held elsewhere is still an Ok line: standing by is regular behaviour and not
            // a fault of the site.
            findings.Ok(subject, List(held) + "; held by " + *lease[0] + " until " +
                                     lease[2].value_or("?") +
                                     " UTC: while it holds, a cycle of this one would stand by");
        }
    } catch (const std::exception& e) {
        findings.Fail(subject, e.what());
    }
}

}  // namespace

SiteCheck::SiteCheck(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
                     const CodePage& ansi)
    : erp_(erp), production_(production), lock_(lock), ansi_(ansi) {}

bool SiteCheck::Run(const Tell& tell) {
    // Lines reach `tell` in the order of the checks below, while they run.
    Findings findings(tell);

    // The production server first, as a start-up opens it.
    MysqlSession* session = nullptr;
    try {
        MysqlSession& s = production_.Session();
        const auto row = Row(s, "SELECT CURRENT_USER(), VERSION()");
        findings.Ok("production server", production_.Node() + ", server " + row[1].value_or("?") +
                                             ", signed in as " + row[0].value_or("?"));
        // Set last, after the first query has worked, so that a non-null pointer means a session
        // that answered. The checks further down rely on this one pointer.
        session = &s;
    } catch (const std::exception& e) {
        findings.Fail("production server", e.what());
    }

    if (session) {
        try {
            session->Execute(
                "SHOW SESSION STATUS WHERE Variable_name IN ('Ssl_version', 'Ssl_cipher')");
            std::string version;
            std::string cipher;
            const auto result = session->StoreResult();
            // The two rows may come in either order; the variable's name decides which text is
            // filled.
            for (; result && result->HasRow(); result->Next()) {
                (Cell(*result, 0) == "Ssl_version" ? version : cipher) = Cell(*result, 1);
            }
            // Without TLS settings the connection counts as Preferred, which encrypts if the
            // server can and otherwise goes on in the clear.
            const MysqlTlsMode mode =
                production_.Tls() ? production_.Tls()->mode : MysqlTlsMode::Preferred;
            const std::string option = "--mysql-tls " + std::string(TlsModeName(mode));
            // Whether the link is encrypted is told by the session's cipher, not by the option:
            // the server reports an empty Ssl_cipher for a plain connection.
            if (!cipher.empty()) {
                std::string text = version + ", " + cipher + "; ";
                // What may be said of the certificate follows from the mode alone: VerifyIdentity
                // covers CA and host name, VerifyCa the CA only, and the remaining modes neither.
                if (mode == MysqlTlsMode::VerifyIdentity) {
                    text += "the server's certificate is signed by a trusted CA and names " +
                            production_.Hosts() + " (" + option + ")";
                } else if (mode == MysqlTlsMode::VerifyCa) {
                    text +=
                        "the server's certificate is signed by a trusted CA, its host name "
                        "is not checked (" +
                        option + "; verify-identity checks it too)";
                } else {
                    text += "the server's certificate is not checked (" + option +
                            "): only verify-identity keeps a machine in the middle from posing "
                            "as the server";
                }
                findings.Ok("production link", text);
            } else if (mode == MysqlTlsMode::Disabled) {
                // Tested before the host, so a link left open on request is told as such, also on
                // this machine.
                findings.Ok("production link", "not encrypted, as " + option + " asks");
            } else if (LocalHost(production_.Hosts())) {
                findings.Ok("production link", "not encrypted: a connection on this machine");
            } else {
                // A warning and not a failure: the cycle can work over this link, so the check as
                // a whole can still pass.
                findings.Add(Outcome::Warning, "production link",
                             "not encrypted: the server offers no TLS (" + option +
                                 "), so the password and the rows cross the network readable; "
                                 "give the server ssl_cert and ssl_key");
            }
        } catch (const std::exception& e) {
            findings.Fail("production link", e.what());
        }
    } else {
        findings.Skip("production link", "no connection to the production server");
    }

    // The ERP: its connection, then both queries read as a cycle reads them.
    bool erpUp = false;
    // Caught on its own, so that an unreachable ERP leaves the production checks to run.
    try {
        erp_.Connected(true);
        findings.Ok("ERP server", "connected, database NEGOCIO");
        erpUp = true;
    } catch (const std::exception& e) {
        findings.Fail("ERP server", e.what());
    }
    for (const TargetTable* target : {&kSnapshotTable, &kStagingTable}) {
        const std::string subject(target->erpName);
        if (!erpUp) {
            findings.Skip(subject, "no connection to the ERP server");
            continue;
        }
        try {
            // The rows are read in full and then dropped; the reading itself is the test. No
            // RefusedRow is passed, so the first value the field rules refuse throws and fails the
            // line, where a caller with one could leave out the row and go on.
            WantedRows rows(target->columns.size());
            const std::size_t read = ReadWanted(erp_, *target, ansi_, rows);
            // No rows at all is a good outcome too: it reads "0 pending lines".
            findings.Ok(subject, std::to_string(read) +
                                     (target == &kSnapshotTable ? " pending lines" : " headers") +
                                     "; every field found, of a kind it takes, and every value "
                                     "taken");
        } catch (const std::exception& e) {
            findings.Fail(subject, std::string(e.what()) +
                                       " (a column of the ERP renamed, dropped or changed in "
                                       "type, or a value the copy refuses)");
        }
    }

    if (!session) {
        const std::string because = "no connection to the production server";
        // Tells a skipped line for each subject in the order the checks below would take, so the
        // reader sees what was left open. The result is already false here, because the failed
        // sign-in was told as a failure.
        for (const std::string_view table : kCycleTables)
            findings.Skip("table " + std::string(table), because);
        findings.Skip("table engines", because);
        for (const std::string_view table : kCycleTables)
            findings.Skip("rights on " + std::string(table), because);
        findings.Skip("lock " + lock_.Name(), because);
        return findings.Passed();
    }

    // The snapshot and the staging table, as the copy opens them.
    std::map<std::string_view, std::vector<std::string>> columns;
    for (const std::string_view table : kCycleTables) {
        try {
            // The assignment does not happen when the read throws, so such a table later shows an
            // empty list, just like one that does not exist or that the account may not see.
            columns[table] = ColumnNames(*session, table);
        } catch (const std::exception&) {
            // Told below, where the table is opened.
        }
    }
    for (const TargetTable* target : {&kSnapshotTable, &kStagingTable}) {
        const std::string subject = "table " + std::string(target->table);
        try {
            const TableLayout layout = OpenTable(*session, *target);
            // An empty name means the columns belong to no single plain table, so there is nothing
            // to insert into or delete from.
            if (layout.table.empty()) {
                findings.Fail(subject,
                              "not a plain table (a view that computes columns?): a cycle "
                              "cannot write its rows");
                continue;
            }
            std::vector<std::string> key;
            for (const ColumnMap& column : target->columns) {
                // Gathers the target names of the key columns, for the text only.
                if (column.key)
                    key.emplace_back(column.target);
            }
            std::string text = std::to_string(target->columns.size()) +
                               " columns as the copy writes them; rows matched by the key (" +
                               List(key, ", ") + ")";
            std::vector<std::string> unnamed;
            for (std::size_t i = 0; i < layout.columns.size(); ++i) {
                // A column without a source is one the copy never sets. Its stored values cannot
                // be compared with wanted ones, which rules out matching rows.
                if (!layout.source[i])
                    unnamed.push_back(layout.columns[i]);
            }
            // Still told as Ok, since the table ends up right either way; the cost is a full
            // rewrite in each cycle.
            if (!unnamed.empty()) {
                text += "; " + List(unnamed) + (unnamed.size() == 1 ? " is" : " are") +
                        " named by no field, so every cycle empties the table and writes it in "
                        "full";
            }
            findings.Ok(subject, text);
        } catch (const std::exception& e) {
            findings.Fail(subject, std::string(e.what()) +
                                       " (give the column back its name and a type of the kind "
                                       "expected)");
        }
    }

    // The tables the merges insert into by position.
    const auto merged = [&](std::string_view table, const std::string& problem,
                            const std::string& ok) {
        const std::string subject = "table " + std::string(table);
        // The missing table is told first. The caller has worked out `problem` by then, from an
        // empty list, and that text would mislead.
        if (columns[table].empty()) {
            findings.Fail(subject, "there is no table " + std::string(table) + " in " +
                                       ProductionConnection::kDatabase +
                                       " that this account may see");
        } else if (!problem.empty()) {
            findings.Fail(subject, problem);
        } else {
            findings.Ok(subject, ok);
        }
    };
    merged("articulos", ArticleTableProblem(columns["articulos"]),
           "4 columns as the article insert writes them: " + List(columns["articulos"], ", "));
    // The order insert copies pedidostmp by position, so without its columns there is nothing to
    // hold pedidos against. The table is skipped, not failed, as the fault lies with the other
    // one.
    if (columns["pedidostmp"].empty()) {
        findings.Skip("table pedidos", "no table pedidostmp to compare it with");
    } else {
        merged("pedidos", OrderTableProblem(columns["pedidostmp"], columns["pedidos"]),
               std::to_string(columns["pedidos"].size()) +
                   " columns, those of pedidostmp in the same order, as the order insert copies "
                   "them");
    }
    // The same dependence for the lines: lineaspedidos is judged by the columns of
    // pedidospendientes.
    if (columns["pedidospendientes"].empty()) {
        findings.Skip("table lineaspedidos", "no table pedidospendientes to compare it with");
    } else {
        merged("lineaspedidos",
               LineTableProblem(columns["pedidospendientes"], columns["lineaspedidos"]),
               std::to_string(columns["lineaspedidos"].size()) +
                   " columns, the line key first, those of pedidospendientes in the same order, "
                   "as the line insert copies them");
    }

    try {
        const std::vector<TableEngine> plain = TablesWithoutTransactions(*session);
        if (plain.empty()) {
            findings.Ok("table engines",
                        "every table takes part in transactions: a cycle commits as one, and a "
                        "failed one is rolled back");
        } else {
            std::vector<std::string> names;
            for (const TableEngine& t : plain)
                names.push_back(t.table + " (" + t.engine + ")");
            // One table without transactions is enough for this warning, and each is listed with
            // its engine. The result is not changed by it, as a cycle can still write such tables.
            findings.Add(Outcome::Warning, "table engines",
                         List(names) +
                             " cannot roll back: readers may see a half-done cycle, a failed "
                             "one leaves what it wrote, and --dry-run refuses to run; ALTER "
                             "TABLE ... ENGINE=InnoDB changes that");
        }
    } catch (const std::exception& e) {
        findings.Fail("table engines", e.what());
    }

    // The rights a cycle uses, as the server lists them for this account and its roles.
    try {
        // Read once for all tables. If this throws, the single line "rights" below stands in for
        // the lines of the tables.
        const Account account = ReadAccount(*session);
        const std::string database = ProductionConnection::kDatabase;
        for (const std::string_view table : kCycleTables) {
            const std::string subject = "rights on " + std::string(table);
            std::vector<std::string> held;
            std::vector<std::string> lacking;
            for (const Need& need : Needs(table)) {
                // A need that names no columns is asked for on every column of the table, taken
                // from the names read earlier; a need that names some is asked for on those alone.
                const std::vector<std::string>& on =
                    need.columns.empty() ? columns[table] : need.columns;
                (Holds(account.grants, database, table, need.privilege, on) ? held : lacking)
                    .emplace_back(need.privilege);
            }
            if (lacking.empty()) {
                findings.Ok(subject, List(held));
                continue;
            }
            // Privileges are joined by commas throughout, so the text after "GRANT" can be run as
            // it stands; the sentence before it uses "and".
            findings.Fail(subject, account.grantee + " lacks " + List(lacking) +
                                       ", which every cycle uses; on the server: GRANT " +
                                       List(lacking, ", ") + " ON " + database + "." +
                                       std::string(table) + " TO " + account.grantee);
        }
    } catch (const std::exception& e) {
        findings.Fail("rights", "cannot read this account's privileges: " + std::string(e.what()));
    }

    // On a Galera cluster a lease takes the place of the named lock: its table, the rights on
    // it, and who holds it now.
    if (production_.Cluster()) {
        // GET_LOCK is local to one server node, so on a cluster it could not keep out a
        // synchroniser connected to another node. The named lock is therefore not tried here.
        CheckLease(*session, findings, lock_.Name());
        return findings.Passed();
    }

    // The lock that keeps a second synchroniser from writing: taken and let go at once, or held
    // by another session, which makes this one stand by.
    const std::string subject = "lock " + lock_.Name();
    try {
        const std::string name = session->Quoted(lock_.Name());
        // IS_USED_LOCK gives the connection id of the holder, or NULL when the lock is free.
        // Asking first lets the line name the holder without trying for the lock.
        const auto holder = Row(*session, "SELECT IS_USED_LOCK(" + name + ")")[0];
        std::optional<std::string> taken;
        // A timeout of 0 returns at once instead of waiting for a holder. The answer is "1" when
        // taken, "0" when another session has it and NULL on an error.
        if (!holder)
            taken = Row(*session, "SELECT GET_LOCK(" + name + ", 0)")[0];
        if (taken == "1") {
            // Let go before the line is told, so that the check does not make a real cycle stand
            // by.
            Row(*session, "SELECT RELEASE_LOCK(" + name + ")");
            findings.Ok(subject, "taken and let go again");
        } else if (holder || taken == "0") {
            // With "0" another session took the lock between the two queries, so the holder is
            // asked for again. It may have let go by now, and then the line says only "another
            // session".
            const auto now =
                holder ? holder : Row(*session, "SELECT IS_USED_LOCK(" + name + ")")[0];
            findings.Ok(subject, "held by " + (now ? "connection " + *now : "another session") +
                                     ": another synchroniser is active, so a cycle of this one "
                                     "would stand by until it stops");
        } else {
            // Left over is the case where the lock had no holder and GET_LOCK still gave neither
            // "1" nor "0".
            findings.Fail(subject, "the server would not take the lock (GET_LOCK gave NULL)");
        }
    } catch (const std::exception& e) {
        findings.Fail(subject, e.what());
    }
    return findings.Passed();
}

}  // namespace zv
