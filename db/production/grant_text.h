#pragma once

#include <span>
#include <string>
#include <string_view>

#include "db/production/production_rights.h"

namespace zv {

// Texts of GRANT statements, quoted so that no name can end a quote early: the server's own
// account and identifier quoting, built without a connection (the account may not exist yet).

// 'user'@'host', each with its quotes doubled and its backslashes and line breaks escaped.
std::string AccountName(std::string_view user, std::string_view host);

// `name`, its backticks doubled.
std::string BacktickName(std::string_view name);

// One GRANT that gives `account` each of `wanted` on `database`.`table`, on the columns named or
// on the whole table; "" when nothing is wanted.
std::string GrantStatement(std::span<const Wanted> wanted, std::string_view database,
                           std::string_view table, const std::string& account);

}  // namespace zv
