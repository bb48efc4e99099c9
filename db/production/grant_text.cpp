#include "db/production/grant_text.h"

namespace zv {

namespace {

// In quotes: doubled quotes, and escaped backslashes so that none escapes the closing quote
// (under NO_BACKSLASH_ESCAPES a backslash doubled is still no way out). Line breaks are escaped
// too: a statement stays on its line, and a commented one cannot end its comment.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        switch (c) {
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\0':
                quoted += "\\0";
                break;
            case '\'':
            case '\\':
                quoted += c;
                quoted += c;
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

std::string AccountName(std::string_view user, std::string_view host) {
    return Quoted(user) + "@" + Quoted(host);
}

std::string BacktickName(std::string_view name) {
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c;
        if (c == '`')
            quoted += c;
    }
    return quoted + "`";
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
