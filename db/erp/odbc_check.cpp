#include "db/erp/odbc_check.h"

#include <sqlext.h>

#include <algorithm>
#include <vector>

#include "db/text.h"

namespace zv {

namespace {

bool Trailing(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == ' ' || c == '.' || u < 0x20 || u == 0x7F;
}

struct Diagnostics {
    std::string text;
    std::vector<std::string> states;
};

Diagnostics ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    Diagnostics out;
    std::vector<std::string> texts;
    // Wide, so that a server's message outside ASCII arrives intact.
    std::vector<SQLWCHAR> message(1024);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && static_cast<std::size_t>(length) >= message.size()) {
            message.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        out.states.emplace_back(std::begin(state),
                                std::find(std::begin(state), std::end(state), 0));
        const std::size_t units = std::min(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
        std::u16string text(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(units));
        std::string line = TrimProviderText(Utf8FromUtf16(text));
        if (!line.empty() && std::ranges::find(texts, line) == texts.end()) {
            texts.push_back(std::move(line));
        }
    }
    for (const auto& text : texts) {
        if (!out.text.empty())
            out.text += '\n';
        out.text += text;
    }
    return out;
}

}  // namespace

std::string TrimProviderText(std::string_view text) {
    while (!text.empty() && Trailing(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

bool OdbcError::ConnectionFailed() const {
    return std::ranges::any_of(states_, [](const std::string& s) { return s.starts_with("08"); });
}

std::string OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    return ReadDiagnostics(handleType, handle).text;
}

void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    if (rc != SQL_ERROR && rc != SQL_INVALID_HANDLE)
        return;
    Diagnostics found = rc == SQL_ERROR ? ReadDiagnostics(handleType, handle) : Diagnostics{};
    if (found.text.empty()) {
        found.text = rc == SQL_INVALID_HANDLE
                         ? "Invalid ODBC handle"
                         : "The ODBC driver reported an error without a description";
    }
    throw OdbcError(found.text, std::move(found.states));
}

}  // namespace zv
