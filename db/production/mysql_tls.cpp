#include "db/production/mysql_tls.h"

#include <errmsg.h>

#include "db/production/sql_error.h"

namespace zv {

namespace {

// Debian's hashed store of the system's CAs; naming it makes the library check the chain.
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

std::string Lacks(const std::string& location, const std::string& what) {
    return "Client-Library " + location + " lacks " + what +
           ", which the TLS mode of the production link needs";
}

// Whether the link runs over TLS. MariaDB's library answers that itself; the cipher's name says
// so too, where the TLS library can name it (wine's Schannel cannot).
bool Encrypted(const MysqlApi& api, MYSQL* mysql) {
    unsigned int version = 0;
    if (api.get_infov != nullptr &&
        api.get_infov(mysql, MARIADB_CONNECTION_TLS_VERSION_ID, &version) == 0) {
        return true;
    }
    const char* cipher = api.get_ssl_cipher(mysql);
    return cipher != nullptr && *cipher != '\0';
}

}  // namespace

void ApplyTls(const MysqlApi& api, MYSQL* mysql, const MysqlTls& tls, const std::string& location) {
    const bool bestEffort = tls.mode == MysqlTlsMode::Preferred;
    if (api.optionsv == nullptr) {
        if (bestEffort)
            return;
        throw Error(Lacks(location, "mysql_optionsv"));
    }
    if (tls.mode >= MysqlTlsMode::Required && api.get_ssl_cipher == nullptr)
        throw Error(Lacks(location, "mysql_get_ssl_cipher"));

    auto set = [&](mysql_option option, const char* name, const void* value) {
        if (api.optionsv(mysql, option, value) != 0 && !bestEffort)
            throw Error(Lacks(location, std::string("the option ") + name));
    };
    // Both switches are set every time: Connector/C 3.3 asks for TLS only when told to,
    // later versions do so and verify by default.
    const my_bool enforce = tls.mode != MysqlTlsMode::Disabled;
    const my_bool verifyIdentity = tls.mode == MysqlTlsMode::VerifyIdentity;
    set(MYSQL_OPT_SSL_ENFORCE, "MYSQL_OPT_SSL_ENFORCE", &enforce);
    set(MYSQL_OPT_SSL_VERIFY_SERVER_CERT, "MYSQL_OPT_SSL_VERIFY_SERVER_CERT", &verifyIdentity);
    if (!Verifies(tls.mode))
        return;
    // A CA file or directory makes the library verify the chain in the handshake.
    if (!tls.ca.empty()) {
        set(MYSQL_OPT_SSL_CA, "MYSQL_OPT_SSL_CA", tls.ca.c_str());
    } else {
        set(MYSQL_OPT_SSL_CAPATH, "MYSQL_OPT_SSL_CAPATH", kSystemCaPath);
    }
}

void CheckTls(const MysqlApi& api, MYSQL* mysql, const MysqlTls& tls) {
    if (tls.mode < MysqlTlsMode::Required)
        return;
    if (!Encrypted(api, mysql)) {
        throw SqlError(
            "SQL Error: TLS/SSL error: SSL is required, but the server does not "
            "support it",
            CR_SSL_CONNECTION_ERROR);
    }
}

}  // namespace zv
