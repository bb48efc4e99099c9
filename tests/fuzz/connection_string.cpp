// Fuzz target: the ERP connection string of config.ini line 5. A string is either passed on as
// ODBC or translated from ADO; a refused one gets a clear error, and a translation never lets a
// value add a keyword of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "db/erp/ado_connection_string.h"
#include "db/erp/odbc_connection_string.h"
#include "platform/error.h"

namespace {

void Translate(std::string_view configured, std::string_view driver) {
    std::string odbc;
    try {
        odbc = zv::OdbcConnectionString(configured, driver);
    } catch (const zv::Error& e) {
        const std::string_view message = e.what();
        if (!message.starts_with("The ERP connection string is malformed: ") &&
            !message.starts_with("The ERP provider '")) {
            std::abort();
        }
        return;
    }
    zv::ConnectionSecrets(odbc);
    if (odbc == configured)
        return;
    // Translated: the driver first, then only keywords the translation writes, each once.
    static const std::set<std::string> kWritten = {
        "Server", "Database", "UID",        "PWD",         "Trusted_Connection", "APP",
        "WSID",   "Encrypt",  "Encryption", "TDS_Version", "ClientCharset"};
    const auto pairs = zv::ParseOdbcConnectionString(odbc);
    if (pairs.empty() || pairs.front().keyword != "Driver" || pairs.front().value != driver)
        std::abort();
    std::set<std::string> seen;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        if (!kWritten.contains(pairs[i].keyword) || !seen.insert(pairs[i].keyword).second)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Neither reading an ODBC string nor finding its secrets ever fails.
    zv::ParseOdbcConnectionString(text);
    zv::ConnectionSecrets(text);
    Translate(text, "FreeTDS");
    Translate(text, "ODBC Driver 18 for SQL Server");
    return 0;
}
