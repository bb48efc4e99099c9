/*
 * Turns the text of an account and a list of wanted privileges into a GRANT statement. The account
 * passes through in steps: split into user and host, quoted into one name, then appended by
 * GrantStatement exactly as given, so it must arrive there already quoted.
 */
#include "db/production/grant_text.h"

#include "db/production/mysql_quoting.h"

namespace zv {

std::optional<GrantAccount> ParseGrantAccount(const std::string& text) {
    // "a@b@c" gives user "a@b" and host "c"; without an @, substr takes the whole text.
    const std::size_t at = text.rfind('@');
    GrantAccount account{text.substr(0, at)};
    if (at != std::string::npos)
        account.host = text.substr(at + 1);
    if (account.user.empty())
        return std::nullopt;
    return account;
}

std::string AccountName(std::string_view user, std::string_view host) {
    return MysqlText(user) + "@" + MysqlText(host);
}

std::string GrantStatement(std::span<const Wanted> wanted, std::string_view database,
                           std::string_view table, const std::string& account) {
    if (wanted.empty())
        return "";
    std::string privileges;
    for (const Wanted& w : wanted) {
        if (!privileges.empty())
            privileges += ", ";
        privileges += w.privilege;
        // A column list follows only a privilege limited to columns, as in "SELECT (`a`, `b`),
        // INSERT".
        if (w.whole)
            continue;
        privileges += " (";
        for (std::size_t i = 0; i < w.columns.size(); ++i)
            privileges += (i > 0 ? ", " : "") + BacktickName(w.columns[i]);
        privileges += ")";
    }
    return "GRANT " + privileges + " ON " + BacktickName(database) + "." + BacktickName(table) +
           " TO " + account + ";";
}

}  // namespace zv
