#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zv {

// How much TLS the production link asks of the client library, from none to a certificate
// that a trusted CA signed for the very host the link goes to. Ordered: each asks more.
enum class MysqlTlsMode { Disabled, Preferred, Required, VerifyCa, VerifyIdentity };

inline constexpr std::array<std::pair<MysqlTlsMode, std::string_view>, 5> kMysqlTlsModeNames{{
    {MysqlTlsMode::Disabled, "disabled"},
    {MysqlTlsMode::Preferred, "preferred"},
    {MysqlTlsMode::Required, "required"},
    {MysqlTlsMode::VerifyCa, "verify-ca"},
    {MysqlTlsMode::VerifyIdentity, "verify-identity"},
}};

inline std::optional<MysqlTlsMode> MysqlTlsModeNamed(std::string_view name) {
    for (const auto& [mode, text] : kMysqlTlsModeNames) {
        if (text == name)
            return mode;
    }
    return std::nullopt;
}

inline std::string MysqlTlsModeName(MysqlTlsMode mode) {
    for (const auto& [known, text] : kMysqlTlsModeNames) {
        if (known == mode)
            return std::string(text);
    }
    return "?";
}

inline bool Verifies(MysqlTlsMode mode) {
    return mode == MysqlTlsMode::VerifyCa || mode == MysqlTlsMode::VerifyIdentity;
}

}  // namespace zv
