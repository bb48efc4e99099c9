#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class MysqlSession;

// One privilege granted at one level: on everything, on the databases a pattern matches, on a
// table, or on a column.
struct Grant {
    enum class Level { Global, Schema, Table, Column };
    Level level = Level::Global;
    std::string privilege;  // upper case: "SELECT", "ALL PRIVILEGES"
    std::string schema;     // Schema: a LIKE pattern as granted ("manu%"); else the database
    std::string table;
    std::string column;
};

// What one line of SHOW GRANTS gives: privileges, or roles granted.
struct GrantLine {
    std::vector<Grant> grants;
    std::vector<std::string> roles;
};

// Reads one line of SHOW GRANTS; privileges on routines, proxies and anything it does not know
// give nothing.
GrantLine ParseGrantLine(std::string_view line);

// Whether `grants` give `privilege` on `database`.`table`: on everything, on a database pattern
// that matches, on the table, or on each of `columns` (none: only the levels above count).
bool Holds(std::span<const Grant> grants, std::string_view database, std::string_view table,
           std::string_view privilege, std::span<const std::string> columns);

// The account of the session and what it may do.
struct Account {
    std::string grantee;        // 'user'@'host', as the server matched the login
    std::string inStatement;    // the same, quoted for a statement: a quote in a name doubled
    std::vector<Grant> grants;  // its own and those of its enabled roles, nested ones included
};

// Reads the session's account and its privileges from information_schema, and those of its
// enabled roles (and of PUBLIC, where the server has it) from SHOW GRANTS; tries nothing.
Account ReadAccount(MysqlSession& session);

// A privilege that a statement needs on a table of the production database: on the columns
// named, or on every column of the table when none are. Declared beside the statement, so that
// a check derives what to look for from what runs.
struct Need {
    std::string_view privilege;  // "SELECT"
    std::string_view table;
    std::span<const std::string_view> columns = {};
};

// The needs of several statements in one list.
template <std::size_t... N>
constexpr std::array<Need, (N + ...)> JoinedNeeds(const Need (&... lists)[N]) {
    std::array<Need, (N + ...)> all{};
    auto at = all.begin();
    ((at = std::ranges::copy(lists, at).out), ...);
    return all;
}

// One privilege that `needs` ask for on one table: on the columns named, or on every column.
struct Wanted {
    std::string_view privilege;
    std::vector<std::string> columns;
    bool whole = false;  // every column of the table
};

// The privileges that `needs` ask for on `table`, each once, SELECT, INSERT, UPDATE and DELETE in
// that order, as GRANT lists them.
std::vector<Wanted> WantedOn(std::span<const Need> needs, std::string_view table);

// The privileges that `needs` ask for on one table, as WantedOn lists them: those the account
// holds and those it lacks.
struct Rights {
    std::vector<std::string> held;
    std::vector<std::string> lacking;
};

// What `account` may do of `needs` on `database`.`table`; `tableColumns` are the table's own, for
// a need of every column.
Rights RightsOn(const Account& account, std::string_view database, std::string_view table,
                std::span<const Need> needs, std::span<const std::string> tableColumns);

}  // namespace zv
