/*
 * Turns a configured ERP connection string into one for ODBC. The text is first parsed leniently,
 * just to see whether it names an ODBC target; if so it goes to WithFreeTdsDefault and is not
 * rewritten. Otherwise it is parsed again strictly, ReadAdo gathers the known keywords into
 * AdoSettings, the provider is checked, and the output is built attribute by attribute, with
 * different keywords for FreeTDS and other drivers.
 */
#include "db/erp/ado_connection_string.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "db/erp/connection_text.h"
#include "db/erp/odbc_connection_string.h"
#include "platform/error.h"

namespace zv {

namespace {

using connection_text::IsBlank;
using connection_text::LowerCase;
using connection_text::Trim;

// What a connection object is given when the string names no provider.
constexpr std::string_view kPresetProvider = "SQLNCLI11.1";

// Only `text` is folded, so `prefix` must be given in lower case.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && LowerCase(text.substr(0, prefix.size())) == prefix;
}

[[noreturn]] void Malformed(const std::string& why) {
    throw Error("The ERP connection string is malformed: " + why);
}

// ADO (OLE DB) syntax: keyword=value pairs split by ';', keywords without regard to case,
// "==" for an '=' inside a keyword, values optionally in double or single quotes with the
// quote doubled inside. Strict parsing throws on malformed text; lenient parsing (used only
// to tell an ODBC string apart) never does.
std::vector<ConnectionAttribute> ParseAdo(std::string_view text, bool strict) {
    // Pairs keep their order and duplicates. "Data Source=srv; a==b = 'x;y'" gives "data source"
    // with "srv" and "a=b" with "x;y".
    std::vector<ConnectionAttribute> pairs;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipToNextPair = [&] {
        while (i < n && text[i] != ';')
            ++i;
        if (i < n)
            ++i;
    };
    while (i < n) {
        while (i < n && IsBlank(text[i]))
            ++i;
        // Empty parts, as in ";;" or after a final ';', are no error even in strict parsing.
        if (i < n && text[i] == ';') {
            ++i;
            continue;
        }
        if (i == n)
            break;
        std::string keyword;
        bool hasEquals = false;
        while (i < n && text[i] != ';') {
            if (text[i] == '=') {
                // Pairs of '=' are taken from the left: "a===b" is keyword "a=" with value "b",
                // while "a==b" alone has no separator and no value.
                if (i + 1 < n && text[i + 1] == '=') {
                    keyword += '=';
                    i += 2;
                    continue;
                }
                hasEquals = true;
                ++i;
                break;
            }
            keyword += text[i++];
        }
        if (!hasEquals) {
            // The text is not shown: a misplaced separator may have split a password.
            if (strict)
                Malformed("a part has no '='");
            skipToNextPair();
            continue;
        }
        keyword = LowerCase(Trim(keyword));
        if (keyword.empty()) {
            if (strict)
                Malformed("a value has no keyword");
            skipToNextPair();
            continue;
        }
        while (i < n && IsBlank(text[i]))
            ++i;
        std::string value;
        // A quote counts only as the first character of the value; further in, it is ordinary
        // text.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i++];
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    // Two quotes in a row stand for one, so 'it''s' yields it's; a single one ends
                    // the value.
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed && strict)
                Malformed("the value of '" + keyword + "' has no closing quote");
            while (i < n && IsBlank(text[i]))
                ++i;
            // The message names the keyword but not the text, which may be the rest of a password
            // whose inner quote was not doubled.
            if (i < n && text[i] != ';') {
                if (strict)
                    Malformed("text follows the quoted value of '" + keyword + "'");
                while (i < n && text[i] != ';')
                    ++i;
            }
        } else {
            // Only ';' ends an unquoted value, so "pwd=a=b" gives "a=b". Blanks at its ends are
            // lost; a quoted value keeps them.
            const std::size_t start = i;
            while (i < n && text[i] != ';')
                ++i;
            value = std::string(Trim(text.substr(start, i - start)));
        }
        if (i < n)
            ++i;  // the ';'
        pairs.push_back({std::move(keyword), std::move(value)});
    }
    return pairs;
}

bool NamesOdbcTarget(const std::vector<ConnectionAttribute>& pairs) {
    // ParseAdo has already lowered the keywords, so plain comparison is enough.
    return std::ranges::any_of(pairs, [](const ConnectionAttribute& p) {
        return p.keyword == "driver" || p.keyword == "dsn" || p.keyword == "filedsn";
    });
}

bool IsSqlServerProvider(std::string_view provider) {
    const std::string p = LowerCase(Trim(provider));
    // The first two match by prefix and so admit versioned names such as SQLNCLI11.1. The last
    // needs an exact name or a dot after it: "SQLOLEDB.1" passes, "sqloledbx" does not.
    return p.starts_with("sqlncli") || p.starts_with("msoledbsql") || p == "sqloledb" ||
           p.starts_with("sqloledb.");
}

// One list serves both the login and the encryption keywords; a value not on it counts as no.
bool IsYes(std::string_view value) {
    const std::string v = LowerCase(Trim(value));
    return v == "true" || v == "yes" || v == "sspi" || v == "mandatory" || v == "strict";
}

// A value the driver manager or driver could split or trim goes in braces.
std::string OdbcValue(std::string_view value) {
    // "p;w" becomes "{p;w}", and "a}b" becomes "{a}}b}".
    const bool needsBraces = value.find_first_of(";{}=") != std::string_view::npos ||
                             (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
    return needsBraces ? Braced(value) : std::string(value);
}

// How strictly the link to the server is encrypted, from the values the OLE DB providers
// take: "yes", "true" and "mandatory" ask for it; "strict" asks for TDS 8, where the login
// itself travels inside TLS.
enum class Encryption { Off, On, Strict };

Encryption EncryptionOf(std::string_view value) {
    const std::string v = LowerCase(Trim(value));
    // Tested before IsYes, which also accepts "strict" and would lower it to On.
    if (v == "strict")
        return Encryption::Strict;
    return IsYes(v) ? Encryption::On : Encryption::Off;
}

// An empty optional means the keyword was not given, which differs from a given "no": for drivers
// other than FreeTDS the first leaves Encrypt out, the second writes "Encrypt=no".
struct AdoSettings {
    std::string provider{kPresetProvider};
    std::optional<std::string> server, database, uid, pwd, app, wsid, clientCharset, tdsVersion;
    std::optional<std::string> hostNameInCertificate;
    bool trusted = false;
    std::optional<Encryption> encrypt;
    std::optional<bool> trustServerCertificate;
};

AdoSettings ReadAdo(const std::vector<ConnectionAttribute>& pairs) {
    AdoSettings s;
    // Synonyms share one setting and the last one wins: "Server=a;Data Source=b" ends with "b". An
    // empty "Provider=" replaces the preset too, and is then refused as not being a SQL Server
    // provider.
    for (const auto& [keyword, value] : pairs) {
        const std::string& k = keyword;
        if (k == "provider") {
            s.provider = value;
        } else if (k == "data source" || k == "server" || k == "address" || k == "addr" ||
                   k == "network address") {
            s.server = value;
        } else if (k == "initial catalog" || k == "database") {
            s.database = value;
        } else if (k == "user id" || k == "uid") {
            s.uid = value;
        } else if (k == "password" || k == "pwd") {
            s.pwd = value;
        } else if (k == "integrated security" || k == "trusted_connection") {
            s.trusted = IsYes(value);
        } else if (k == "application name" || k == "app") {
            s.app = value;
        } else if (k == "workstation id" || k == "wsid") {
            s.wsid = value;
        } else if (k == "use encryption for data" || k == "encrypt") {
            s.encrypt = EncryptionOf(value);
        } else if (k == "trust server certificate" || k == "trustservercertificate") {
            s.trustServerCertificate = IsYes(value);
        } else if (k == "host name in certificate" || k == "hostnameincertificate") {
            s.hostNameInCertificate = value;
        } else if (k == "clientcharset") {
            s.clientCharset = value;
        } else if (k == "tds_version") {
            s.tdsVersion = value;
        }
        // Everything else (Persist Security Info, Connect Timeout, ...) concerns ADO alone.
    }
    return s;
}

}  // namespace

std::string OdbcConnectionString(std::string_view configured, std::string_view erpDriver) {
    // Checked before either path, since a NUL would cut the text short wherever it is taken as a C
    // string.
    if (configured.find('\0') != std::string_view::npos) {
        Malformed("it contains a NUL character");
    }
    // Strict parsing here would refuse valid ODBC text: in "Driver={X};PWD={a;b}" the part "b}"
    // has no '='. Lenient parsing skips that part and still finds the driver.
    if (NamesOdbcTarget(ParseAdo(configured, false)))
        return WithFreeTdsDefault(std::string(configured), "TDS_Version", kFreeTdsVersion);

    const AdoSettings s = ReadAdo(ParseAdo(configured, true));
    if (!IsSqlServerProvider(s.provider)) {
        throw Error("The ERP provider '" + s.provider +
                    "' is not a SQL Server provider (SQLNCLI, SQLOLEDB or MSOLEDBSQL)");
    }
    const bool freeTds = IsFreeTds(erpDriver);

    // `erpDriver` takes the place of the provider, which is not written out. With a driver X other
    // than FreeTDS, "Data Source=srv;Initial Catalog=db;Integrated Security=SSPI" becomes
    // "Driver={X};Server=srv;Database=db;Trusted_Connection=yes".
    std::string out = "Driver=" + Braced(erpDriver);
    auto add = [&out](std::string_view keyword, std::string_view value) {
        out += ';';
        out += keyword;
        out += '=';
        out += OdbcValue(value);
    };
    if (s.server) {
        std::string_view server = *s.server;
        // For FreeTDS "TCP:srv,1433" becomes "srv,1433"; other drivers get the prefix as
        // configured.
        if (freeTds && StartsWith(server, "tcp:"))
            server.remove_prefix(4);
        add("Server", server);
    }
    if (s.database)
        add("Database", *s.database);
    if (s.uid)
        add("UID", *s.uid);
    if (s.pwd)
        add("PWD", *s.pwd);
    if (s.trusted)
        add("Trusted_Connection", "yes");
    if (s.app)
        add("APP", *s.app);
    if (s.wsid)
        add("WSID", *s.wsid);
    // FreeTDS verifies the server's certificate only against the "ca file" of freetds.conf and
    // has no keyword for trusting or renaming it; Microsoft's driver takes both.
    if (freeTds) {
        // An optional without a value equals neither constant, so an absent setting adds no
        // keyword.
        if (s.encrypt == Encryption::On)
            add("Encryption", "require");
        if (s.encrypt == Encryption::Strict)
            add("Encryption", "strict");
    } else {
        if (s.encrypt) {
            add("Encrypt", *s.encrypt == Encryption::Strict ? "strict"
                           : *s.encrypt == Encryption::On   ? "yes"
                                                            : "no");
        }
        if (s.trustServerCertificate)
            add("TrustServerCertificate", *s.trustServerCertificate ? "yes" : "no");
        if (s.hostNameInCertificate)
            add("HostNameInCertificate", *s.hostNameInCertificate);
    }
    if (freeTds) {
        // Both keywords are written for FreeTDS whether configured or not, a configured value
        // taking precedence over the default; for other drivers configured values are dropped.
        add("TDS_Version", s.tdsVersion.value_or(std::string(kFreeTdsVersion)));
        add("ClientCharset", s.clientCharset.value_or("UTF-8"));
    }
    return out;
}

}  // namespace zv
