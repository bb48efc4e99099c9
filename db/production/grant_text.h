#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/production/production_rights.h"

namespace zv {

// Texts of GRANT statements, built without a connection (the account may not exist yet), their
// names quoted by db/production/mysql_quoting.h.

// An account to grant to: USER@HOST split at the last @, the host '%' when none is given; none
// when `text` names no user.
struct GrantAccount {
    std::string user;
    std::string host = "%";
};
std::optional<GrantAccount> ParseGrantAccount(const std::string& text);

// 'user'@'host', each quoted as MysqlText quotes text.
std::string AccountName(std::string_view user, std::string_view host);

// One GRANT that gives `account` each of `wanted` on `database`.`table`, on the columns named or
// on the whole table; "" when nothing is wanted.
std::string GrantStatement(std::span<const Wanted> wanted, std::string_view database,
                           std::string_view table, const std::string& account);

}  // namespace zv
