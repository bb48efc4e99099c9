#pragma once

#include <string>
#include <string_view>

namespace zv {

// How much TLS the production link asks of the client library, from none to a certificate
// that a trusted CA signed for the very host the link goes to. Each asks more than the one
// before.
enum class MysqlTlsMode { Disabled, Preferred, Required, VerifyCa, VerifyIdentity };

inline bool Verifies(MysqlTlsMode mode) {
    return mode == MysqlTlsMode::VerifyCa || mode == MysqlTlsMode::VerifyIdentity;
}

// The mode as --mysql-tls names it.
constexpr std::string_view TlsModeName(MysqlTlsMode mode) {
    switch (mode) {
        case MysqlTlsMode::Disabled:
            return "disabled";
        case MysqlTlsMode::Preferred:
            return "preferred";
        case MysqlTlsMode::Required:
            return "required";
        case MysqlTlsMode::VerifyCa:
            return "verify-ca";
        case MysqlTlsMode::VerifyIdentity:
            return "verify-identity";
    }
    return {};
}

struct MysqlTls {
    MysqlTlsMode mode;
    std::string ca;  // CA bundle for the verifying modes; empty: the system's CA store
};

}  // namespace zv
