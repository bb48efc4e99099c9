/*
 * Builds SQL tokens from names and texts by plain string work, without calling the client library.
 * A name passes two tests, the shape of a bare word and a lookup in a sorted table, and falls back
 * to backticks when either goes against it. Text is always put in single quotes and escaped byte
 * by byte. The functions share only constant data, so they can be called in any order.
 */
#include "db/production/mysql_quoting.h"

#include <algorithm>
#include <array>

namespace zv {

namespace {

// Words the server refuses as bare names, sorted.
// clang-format off
constexpr std::array kReserved = std::to_array<std::string_view>({
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE",
    "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE",
    "CHAR", "CHARACTER", "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE",
    "CONVERT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASES", "DAY_HOUR", "DAY_MICROSECOND",
    "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELAYED", "DELETE",
    "DELETE_DOMAIN_ID", "DESC", "DESCRIBE", "DETERMINISTIC", "DISTINCT", "DISTINCTROW", "DIV",
    "DOUBLE", "DO_DOMAIN_IDS", "DROP", "DUAL", "EACH", "ELSE", "ELSEIF", "ENCLOSED", "ESCAPED",
    "EXCEPT", "EXISTS", "EXIT", "EXPLAIN", "FALSE", "FETCH", "FLOAT", "FLOAT4", "FLOAT8", "FOR",
    "FORCE", "FOREIGN", "FROM", "FULLTEXT", "GRANT", "GROUP", "HAVING", "HIGH_PRIORITY",
    "HOUR_MICROSECOND", "HOUR_MINUTE", "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS", "IN",
    "INDEX", "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3",
    "INT4", "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ITERATE", "JOIN", "KEY",
    "KEYS", "KILL", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD",
    "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY",
    "MASTER_DEMOTE_TO_REPLICA", "MASTER_DEMOTE_TO_SLAVE", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH",
    "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND",
    "MINUTE_SECOND", "MOD", "MODIFIES", "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NULL", "NUMERIC",
    "OFFSET", "ON", "OPTIMIZE", "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER", "OUTFILE", "OVER",
    "PAGE_CHECKSUM", "PARSE_VCOL_EXPR", "PARTITION", "PORTION", "PRECISION", "PRIMARY", "PROCEDURE",
    "PURGE", "RANGE", "READ", "READS", "READ_WRITE", "REAL", "RECURSIVE", "REFERENCES",
    "REF_SYSTEM_ID", "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE", "RESIGNAL",
    "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROWS", "ROW_NUMBER", "SCHEMAS",
    "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET", "SHOW", "SIGNAL", "SMALLINT",
    "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT",
    "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL", "STARTING", "STATS_AUTO_RECALC",
    "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STRAIGHT_JOIN", "TABLE", "TERMINATED", "THEN",
    "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION",
    "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME",
    "UTC_TIMESTAMP", "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "WHEN", "WHERE",
    "WHILE", "WINDOW", "WITH", "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL",
});
// clang-format on
static_assert(std::ranges::is_sorted(kReserved));

bool IsPlainWord(std::string_view name) {
    // An empty name would vanish from the statement, and one that starts with a digit could read
    // as a number, as 1e5 does; both go to backticks.
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    // The ranges are spelled out so that the locale has no say. A dot fails the test too, so "a.b"
    // is quoted as one name and not as a qualified pair.
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// No reserved word is longer.
constexpr std::size_t kLongestReserved = 32;
// Guards the early exit in IsReserved: a longer word added to the table would be let through there
// as not reserved, so the build stops instead.
static_assert(std::ranges::all_of(kReserved,
                                  [](std::string_view w) { return w.size() <= kLongestReserved; }));

// Compares without regard to case by folding the name into a local buffer, since the table holds
// upper case only.
bool IsReserved(std::string_view name) {
    // Must come before the copy, because the buffer below has room for exactly this many
    // characters.
    if (name.size() > kLongestReserved)
        return false;
    char upper[kLongestReserved];
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Only a to z move: 'a' is 97 and becomes 65, 'A'. Digits and underscores stay, so
        // "utc_date" finds UTC_DATE and "int4" finds INT4.
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    // The buffer has no terminating NUL, so the view carries the length. The search relies on byte
    // order, in which '_' follows the capitals: DOUBLE stands before DO_DOMAIN_IDS.
    return std::ranges::binary_search(kReserved, std::string_view(upper, name.size()));
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) {
    // The original spelling is returned, not the folded one: orders stays bare, while order
    // matches ORDER and comes back as `order`.
    if (IsPlainWord(name) && !IsReserved(name))
        return std::string(name);
    return BacktickName(name);
}

std::string BacktickName(std::string_view name) {
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c;
        // The second backtick makes the server read the pair as one character of the name: a`b
        // becomes `a``b`.
        if (c == '`')
            quoted += c;
    }
    return quoted + "`";
}

std::string MysqlText(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Bytes without a case of their own, those of multi-byte UTF-8 characters included, pass
        // through unchanged.
        switch (c) {
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            // The view's length bounds the loop, so a NUL inside the text is reached and written
            // as a backslash and the digit 0.
            case '\0':
                quoted += "\\0";
                break;
            // Both are escaped by writing them twice: O'Brien becomes 'O''Brien', and C:\x becomes
            // 'C:\\x'.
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

}  // namespace zv
