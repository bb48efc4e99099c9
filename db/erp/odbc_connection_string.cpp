/*
 * Takes ODBC connection strings apart and adds to them without a driver's help. The other lookups
 * go through the one parser, so they agree on where a value ends, and keywords are compared
 * without regard to letter case. Quoting is the parser's inverse: a braced value parses back to
 * the same text.
 */
#include "db/erp/odbc_connection_string.h"

#include "db/erp/connection_text.h"
#include "db/text.h"

namespace zv {

using connection_text::LowerCase;
using connection_text::Trim;

// Pairs keep their order and repeats. "Driver={a}}b};UID=x" gives Driver with "a}b" and UID with
// "x". A keyword without '=' gets an empty value, while an empty stretch between semicolons adds
// nothing.
std::vector<ConnectionAttribute> ParseOdbcConnectionString(std::string_view text) {
    std::vector<ConnectionAttribute> pairs;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const std::size_t start = i;
        while (i < n && text[i] != '=' && text[i] != ';')
            ++i;
        std::string keyword(Trim(text.substr(start, i - start)));
        if (i == n || text[i] == ';') {
            if (i < n)
                ++i;
            if (!keyword.empty())
                pairs.push_back({std::move(keyword), {}});
            continue;
        }
        ++i;  // the '='
        std::string value;
        // A brace quotes only when it directly follows the '='. Inside, ';' is plain text and "}}"
        // stands for one '}'; whatever lies between the closing brace and the next ';' is dropped.
        if (i < n && text[i] == '{') {
            ++i;
            while (i < n) {
                if (text[i] == '}') {
                    if (i + 1 < n && text[i + 1] == '}') {
                        value += '}';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && text[i] != ';')
                ++i;
        } else {
            const std::size_t begin = i;
            while (i < n && text[i] != ';')
                ++i;
            // An unbraced value is taken as it stands, with its blanks and any further '='.
            value = std::string(text.substr(begin, i - begin));
        }
        if (i < n)
            ++i;
        pairs.push_back({std::move(keyword), std::move(value)});
    }
    return pairs;
}

std::vector<std::string> ConnectionSecrets(std::string_view odbc) {
    std::vector<std::string> secrets;
    for (const auto& [keyword, value] : ParseOdbcConnectionString(odbc)) {
        const std::string k = LowerCase(keyword);
        if ((k == "pwd" || k == "password") && !value.empty())
            secrets.push_back(value);
    }
    return secrets;
}

bool IsFreeTds(std::string_view driver) {
    const std::string d = LowerCase(Trim(driver));
    return d == "freetds" || d.find("libtdsodbc") != std::string::npos;
}

// A keyword already present wins even when its value is empty. Should Driver occur more than once,
// the last one decides.
std::string WithFreeTdsDefault(std::string odbc, std::string_view keyword, std::string_view value) {
    const std::string wanted = LowerCase(keyword);
    bool freeTds = false;
    for (const auto& pair : ParseOdbcConnectionString(odbc)) {
        const std::string k = LowerCase(pair.keyword);
        if (k == wanted)
            return odbc;
        if (k == "driver")
            freeTds = IsFreeTds(pair.value);
    }
    if (!freeTds)
        return odbc;
    std::string added = odbc;
    if (!added.empty() && added.back() != ';')
        added += ';';
    added += std::string(keyword) + "=" + std::string(value);
    // Parsing the result again shows whether the addition arrived as a pair of its own. After
    // "Driver=FreeTDS;PWD={abc" it would become part of the password, so the last pair is PWD and
    // the string is returned unchanged. A value holding ';' fails the same test.
    const auto pairs = ParseOdbcConnectionString(added);
    const bool whole =
        !pairs.empty() && LowerCase(pairs.back().keyword) == wanted && pairs.back().value == value;
    return whole ? added : odbc;
}

std::string ConnectionLogin(std::string_view odbc) {
    for (const ConnectionAttribute& attribute : ParseOdbcConnectionString(odbc)) {
        if (SameName(attribute.keyword, "UID"))
            return attribute.value;
    }
    return "";
}

// "a}b" becomes "{a}}b}", which ParseOdbcConnectionString reads back as "a}b".
std::string Braced(std::string_view value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

}  // namespace zv
