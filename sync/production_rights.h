#pragma once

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
    std::vector<Grant> grants;  // its own and those of its enabled roles, nested ones included
};

// Reads the session's account and its privileges from information_schema, and those of its
// enabled roles (and of PUBLIC, where the server has it) from SHOW GRANTS; tries nothing.
Account ReadAccount(MysqlSession& session);

}  // namespace zv
