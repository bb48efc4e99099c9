#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace zv {
class CodePage;
}

namespace zv::app {

struct Options;

// The production account to grant to: USER@HOST split at the last @, the host '%' when none is
// given; none when `text` names no user.
struct GrantAccount {
    std::string user;
    std::string host = "%";
};
std::optional<GrantAccount> ParseGrantAccount(const std::string& text);

// What --print-grants prints: the GRANT statements that give `account` on the production
// database what every cycle uses, those of the lease a cluster adds, and the SELECT rights the
// ERP's database user `erpUser` (none: the connection string names no login) needs, in SQL
// Server's syntax.
std::string GrantsText(const GrantAccount& account, const std::string& erpUser);

// --print-grants: reads config.ini for the account (unless --grants-for names one) and the ERP
// login, connects to nothing, and prints the statements on `out`. A failure goes to `err` as one
// line "PROGRAM: TEXT". Returns the exit status: 0, or 1 when config.ini could not be read.
int RunPrintGrants(const Options& options, const CodePage& ansi, const std::string& program,
                   std::FILE* out, std::FILE* err);

}  // namespace zv::app
