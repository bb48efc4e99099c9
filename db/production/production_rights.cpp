/*
 * Works out which privileges the connected account holds on a table and which it lacks.
 * ReadAccount gathers grants into one flat list: the account's own from information_schema, then
 * those of its enabled roles, of the roles granted to these, and of PUBLIC, by way of ShowGrants
 * and ParseGrantLine. The parser rests on Outside, which finds separators while skipping quoted
 * and parenthesised text. RightsOn merges the needs for a table through WantedOn and puts each
 * privilege to Holds, which weighs broad grants first and column grants last.
 */
#include "db/production/production_rights.h"

#include <algorithm>
#include <set>

#include "db/production/grant_text.h"
#include "db/production/mysql_quoting.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/text.h"
#include "platform/error.h"

namespace zv {

namespace {

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // Plain ASCII, independent of the locale: 'a' is 97 and becomes 65, 'A'. Other bytes pass
        // unchanged.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return upper;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Where `word` (" ON ", " TO ", ",") first stands outside quotes and parentheses.
std::size_t Outside(std::string_view text, std::string_view word, std::size_t from = 0) {
    // The state starts fresh, so `from` must lie outside quotes and parentheses. The index
    // returned counts from the start of text, not from `from`: in "SELECT (a, b), INSERT" the
    // comma at 9 is passed over and 13 is returned.
    char quote = 0;
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            // Only the kind of quote that opened a stretch ends it, so an apostrophe between
            // backticks is plain text.
            if (c == quote)
                quote = 0;  // a doubled quote closes and opens again
            continue;
        }
        if (c == '`' || c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && text.substr(i, word.size()) == word) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Pieces between top-level commas.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = Outside(text, ",", from);
        // Without a further comma the length is huge and substr cuts it to the rest of the text.
        // Empty text yields one empty piece, not none.
        pieces.push_back(Trim(text.substr(from, comma - from)));
        if (comma == std::string_view::npos)
            return pieces;
        from = comma + 1;
    }
}

// `name`, `na``me`, 'name' or name.
std::string Unquoted(std::string_view text) {
    text = Trim(text);
    // Text without an opening quote is returned as it stands, apart from the trimming.
    if (text.size() < 2 || (text.front() != '`' && text.front() != '\'' && text.front() != '"'))
        return std::string(text);
    const char quote = text.front();
    std::string name;
    // Stops before the last character, which is taken to be the closing quote. Of a doubled quote
    // one is kept and the other skipped, so `na``me` gives na`me.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        name += text[i];
        if (text[i] == quote && text[i + 1] == quote)
            ++i;
    }
    return name;
}

// db.table, `db`.*, *.*: split at the dot outside quotes.
std::pair<std::string, std::string> Target(std::string_view text) {
    const std::size_t dot = Outside(text, ".");
    // A name without a dot comes back with an empty schema, which ParseGrantLine tells apart from
    // a named one.
    if (dot == std::string_view::npos)
        return {"", Unquoted(text)};
    // For `a.b`.* the dot inside the backticks is passed over, giving schema a.b and table *.
    return {Unquoted(text.substr(0, dot)), Unquoted(text.substr(dot + 1))};
}

// A LIKE pattern as database grants use it: % any run, _ any one character, \ quotes the next.
bool Like(std::string_view pattern, std::string_view text) {
    // Takes one pattern element at a time and recurses on the rest; both sides must be used up
    // together. Letters are compared exactly, case included.
    if (pattern.empty())
        return text.empty();
    if (pattern[0] == '%') {
        // skip runs up to and including the size, so % can stand for nothing or for the whole
        // rest. "manu%" on "manufab" succeeds at skip 3, where pattern and text are both empty.
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (Like(pattern.substr(1), text.substr(skip)))
                return true;
        }
        return false;
    }
    if (text.empty())
        return false;
    // "a\_b" matches only "a_b", while "a_b" also matches "axb". A lone backslash at the end falls
    // through and is compared as itself.
    if (pattern[0] == '\\' && pattern.size() > 1)
        return pattern[1] == text[0] && Like(pattern.substr(2), text.substr(1));
    if (pattern[0] == '_' || pattern[0] == text[0])
        return Like(pattern.substr(1), text.substr(1));
    return false;
}

// Compares exactly, so both sides must be in upper case; the grants get there through Upper.
bool Covers(const Grant& grant, std::string_view privilege) {
    return grant.privilege == privilege || grant.privilege == "ALL PRIVILEGES" ||
           grant.privilege == "ALL";
}

std::string Cell(const MysqlResult& result, std::size_t column) {
    // NULL and an empty string both come out as "".
    return std::string(result.Cell(column).value_or(""));
}

// 'user'@'host' from CURRENT_USER()'s user@host, the host after the last @.
std::string Grantee(std::string_view currentUser) {
    // The last @ is the separator because a user name may hold one itself: a@b@% is user a@b on
    // host %.
    const std::size_t at = currentUser.rfind('@');
    std::string grantee("'");
    grantee += currentUser.substr(0, at);
    if (at != std::string_view::npos) {
        grantee += "'@'";
        grantee += currentUser.substr(at + 1);
    }
    // The result is the text to compare with GRANTEE, not SQL: ReadAccount has the session quote
    // it before it enters a statement.
    grantee += '\'';
    return grantee;
}

// The lines of SHOW GRANTS FOR `role`; none when the server refuses.
std::vector<std::string> ShowGrants(MysqlSession& session, const std::string& role) {
    std::vector<std::string> lines;
    try {
        // PUBLIC is a keyword here; in backticks it would be taken for a role's name.
        session.Execute("SHOW GRANTS FOR " + (role == "PUBLIC" ? role : BacktickName(role)));
    } catch (const Error& e) {
        // A lost link must not pass for a role without grants, or rights would be reported as
        // lacking.
        if (e.LinkLost())
            throw;
        return lines;
    }
    const auto result = session.StoreResult();
    for (; result && result->HasRow(); result->Next())
        lines.push_back(Cell(*result, 0));
    return lines;
}

}  // namespace

// Turns one line of SHOW GRANTS into either roles or grants. A line that is no grant, or grants
// something other than table rights, gives an empty answer instead of an error.
GrantLine ParseGrantLine(std::string_view line) {
    GrantLine parsed;
    line = Trim(line);
    if (Upper(line.substr(0, 6)) != "GRANT ")
        return parsed;
    line.remove_prefix(6);
    // What follows TO (the grantee and the options) is not looked at again. Searching outside
    // quotes keeps a column named `a TO b` from ending the list early.
    const std::size_t to = Outside(line, " TO ");
    if (to == std::string_view::npos)
        return parsed;
    const std::size_t on = Outside(line.substr(0, to), " ON ");
    // Without ON the line hands out roles: "GRANT `r1`,`r2` TO ..." gives r1 and r2.
    if (on == std::string_view::npos) {
        for (std::string_view role : Split(line.substr(0, to)))
            parsed.roles.push_back(Unquoted(role));
        return parsed;
    }
    // " ON " is four characters long. In "SELECT ON `db`.`t` TO ..." on is 6 and to is 18, so the
    // target is the 8 characters from 10.
    const std::string_view target = Trim(line.substr(on + 4, to - on - 4));
    const std::string targetWord = Upper(target.substr(0, target.find(' ')));
    // Routines, and PROXY ON 'user'@'host'.
    if (targetWord == "PROCEDURE" || targetWord == "FUNCTION" || targetWord == "PACKAGE" ||
        target.find('@') != std::string_view::npos) {
        return parsed;
    }
    const auto [schema, table] = Target(target);
    // One item can give several grants: "SELECT (`a`, `b`), INSERT" on a table becomes SELECT on
    // column a, SELECT on column b and INSERT on the whole table.
    for (std::string_view item : Split(line.substr(0, on))) {
        const std::size_t open = item.find('(');
        Grant grant;
        // Without a parenthesis open is npos and the whole item is the privilege.
        grant.privilege = Upper(Trim(item.substr(0, open)));
        if (schema.empty() && table == "*") {
            continue;  // the current database: none when the grants are listed
        } else if (schema == "*") {
            grant.level = Grant::Level::Global;
        } else if (table == "*") {
            grant.level = Grant::Level::Schema;
            grant.schema = schema;
        } else {
            grant.level = Grant::Level::Table;
            grant.schema = schema;
            grant.table = table;
        }
        if (open == std::string_view::npos || grant.level != Grant::Level::Table) {
            parsed.grants.push_back(grant);
            continue;
        }
        // The last parenthesis is the closing one, even when a quoted column name holds another.
        const std::size_t close = item.rfind(')');
        grant.level = Grant::Level::Column;
        for (std::string_view column : Split(item.substr(open + 1, close - open - 1))) {
            // The same Grant is pushed again and again with only its column changed; level, schema
            // and table stay as set above.
            grant.column = Unquoted(column);
            parsed.grants.push_back(grant);
        }
    }
    return parsed;
}

// Tells whether the grants together allow the privilege, either on the whole table or on each of
// the given columns. The privilege is expected in upper case.
bool Holds(std::span<const Grant> grants, std::string_view database, std::string_view table,
           std::string_view privilege, std::span<const std::string> columns) {
    for (const Grant& g : grants) {
        if (!Covers(g, privilege))
            continue;
        switch (g.level) {
            case Grant::Level::Global:
                return true;
            case Grant::Level::Schema:
                // The schema of a database grant is a pattern; table and column grants name their
                // database exactly.
                if (Like(g.schema, database))
                    return true;
                break;
            case Grant::Level::Table:
                if (g.schema == database && g.table == table)
                    return true;
                break;
            case Grant::Level::Column:
                break;
        }
    }
    // With no columns named, only the broader grants above can answer. all_of on an empty list
    // would be true and report a right nobody granted.
    if (columns.empty())
        return false;
    // The columns may be covered by different grants, such as one by the account's own and another
    // by a role's.
    return std::ranges::all_of(columns, [&](const std::string& column) {
        return std::ranges::any_of(grants, [&](const Grant& g) {
            return g.level == Grant::Level::Column && Covers(g, privilege) &&
                   g.schema == database && g.table == table && SameName(g.column, column);
        });
    });
}

Account ReadAccount(MysqlSession& session) {
    Account account;
    // CURRENT_USER() is the account the server matched, host pattern included, and that is the one
    // the grants are recorded for.
    session.Execute("SELECT CURRENT_USER()");
    {
        // The block ends the result's life before the next statement runs on the session.
        const auto result = session.StoreResult();
        if (!result || !result->HasRow())
            throw Error("Can not open a Resultset");
        const std::string current = Cell(*result, 0);
        account.grantee = Grantee(current);
        const std::size_t at = current.rfind('@');
        // A name without a host stands for any host, written as %.
        account.inStatement = at == std::string::npos
                                  ? AccountName(current, "%")
                                  : AccountName(current.substr(0, at), current.substr(at + 1));
    }

    const std::string grantee = session.Quoted(account.grantee);
    // Four queries in one. Each branch fills the columns it lacks with '' so that all have the
    // same five, and the letter in front tells the loop below which level a row is.
    session.Execute(
        "SELECT 'G', PRIVILEGE_TYPE, '', '', '' FROM information_schema.USER_PRIVILEGES WHERE "
        "GRANTEE = " +
        grantee +
        " UNION ALL SELECT 'S', PRIVILEGE_TYPE, TABLE_SCHEMA, '', '' FROM "
        "information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = " +
        grantee +
        " UNION ALL SELECT 'T', PRIVILEGE_TYPE, TABLE_SCHEMA, TABLE_NAME, '' FROM "
        "information_schema.TABLE_PRIVILEGES WHERE GRANTEE = " +
        grantee +
        " UNION ALL SELECT 'C', PRIVILEGE_TYPE, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM "
        "information_schema.COLUMN_PRIVILEGES WHERE GRANTEE = " +
        grantee);
    {
        const auto result = session.StoreResult();
        for (; result && result->HasRow(); result->Next()) {
            Grant g;
            const std::string level = Cell(*result, 0);
            // Only 'C' is left for the last case, as the statement produces no other letter.
            g.level = level == "G"   ? Grant::Level::Global
                      : level == "S" ? Grant::Level::Schema
                      : level == "T" ? Grant::Level::Table
                                     : Grant::Level::Column;
            // Covers compares with upper-case names.
            g.privilege = Upper(Cell(*result, 1));
            g.schema = Cell(*result, 2);
            g.table = Cell(*result, 3);
            g.column = Cell(*result, 4);
            account.grants.push_back(std::move(g));
        }
    }

    // information_schema leaves out what roles give; their grants are read one by one.
    std::vector<std::string> pending;
    try {
        session.Execute("SELECT ROLE_NAME FROM information_schema.ENABLED_ROLES");
        const auto result = session.StoreResult();
        for (; result && result->HasRow(); result->Next()) {
            // A NULL here names no role; as an empty string it would be asked about in vain.
            if (result->Cell(0))
                pending.push_back(Cell(*result, 0));
        }
    } catch (const Error& e) {
        if (e.LinkLost())
            throw;  // a server without roles has no such table
    }
    std::set<std::string> seen;
    while (!pending.empty()) {
        // Copied, not referenced, because the next line destroys the element.
        const std::string role = pending.back();
        pending.pop_back();
        // Roles can be granted to one another and reached by several ways. Each is asked about
        // once, which also makes the loop end.
        if (!seen.insert(role).second)
            continue;
        for (const std::string& line : ShowGrants(session, role)) {
            GrantLine parsed = ParseGrantLine(line);
            std::ranges::move(parsed.grants, std::back_inserter(account.grants));
            // Roles held through a role join the queue, so grants are followed to any depth.
            std::ranges::move(parsed.roles, std::back_inserter(pending));
        }
    }
    // What every account may do, on servers that have PUBLIC.
    for (const std::string& line : ShowGrants(session, "PUBLIC")) {
        GrantLine parsed = ParseGrantLine(line);
        std::ranges::move(parsed.grants, std::back_inserter(account.grants));
    }
    return account;
}

// Merges the needs that concern one table into one entry a privilege. SELECT on a, SELECT on a and
// b, and INSERT without columns give SELECT with columns a, b and INSERT marked whole.
std::vector<Wanted> WantedOn(std::span<const Need> needs, std::string_view table) {
    std::vector<Wanted> wanted;
    for (const Need& need : needs) {
        if (need.table != table)
            continue;
        auto at = std::ranges::find(wanted, need.privilege, &Wanted::privilege);
        // The insertion may move the elements, so `at` has to take the new iterator.
        if (at == wanted.end())
            at = wanted.insert(at, Wanted{need.privilege, {}});
        // One need without columns asks for the whole table, and later needs that do name columns
        // cannot take that back.
        at->whole = at->whole || need.columns.empty();
        for (const std::string_view column : need.columns) {
            if (std::ranges::find(at->columns, column) == at->columns.end())
                at->columns.emplace_back(column);
        }
    }
    // As GRANT lists them, whatever order the statements ask in.
    constexpr std::string_view kOrder[] = {"SELECT", "INSERT", "UPDATE", "DELETE"};
    // Sorts by place in kOrder, SELECT 0 to DELETE 3. Another privilege gets 4 and goes last,
    // where the stable sort keeps such entries in the order asked.
    std::ranges::stable_sort(wanted, {}, [&](const Wanted& w) {
        return std::ranges::find(kOrder, w.privilege) - std::ranges::begin(kOrder);
    });
    return wanted;
}

Rights RightsOn(const Account& account, std::string_view database, std::string_view table,
                std::span<const Need> needs, std::span<const std::string> tableColumns) {
    Rights rights;
    // A need for the whole table is also met by column grants that together cover all its columns,
    // so Holds gets the full list. If tableColumns is empty, only table, schema and global grants
    // count.
    const std::vector<std::string> every(tableColumns.begin(), tableColumns.end());
    for (const Wanted& w : WantedOn(needs, table)) {
        const bool holds =
            Holds(account.grants, database, table, w.privilege, w.whole ? every : w.columns);
        (holds ? rights.held : rights.lacking).emplace_back(w.privilege);
    }
    return rights;
}

}  // namespace zv
