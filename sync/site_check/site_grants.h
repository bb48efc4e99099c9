#pragma once

#include <string>

#include "db/production/grant_text.h"

namespace zv {

// The statements that give a site's accounts what every cycle uses: the GRANT statements that
// give `account` on the production database what the cycle's statements and its lock declare
// they need, those of the lease a cluster adds, and the SELECT rights the ERP's database user
// `erpUser` (none: the connection string names no login) needs, in SQL Server's syntax.
std::string GrantsText(const GrantAccount& account, const std::string& erpUser);

}  // namespace zv
