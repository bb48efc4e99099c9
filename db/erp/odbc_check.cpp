/*
 * Turns ODBC return codes into exceptions. On a failure the diagnostic records of the handle are
 * read, trimmed and joined into one message, and their SQLSTATEs decide whether the error counts
 * as a lost link or a refusal. The records travel inside the exception, so that later steps can
 * look for a time-out or build a copy with secrets masked. Diagnostics belong to the last call on
 * a handle, so a return code has to be checked before the handle is used again.
 */
#include "db/erp/odbc_check.h"

#include "db/erp/odbc_api.h"

#include <algorithm>
#include <vector>

#include "db/text.h"

namespace zv {

namespace {

// Secrets shorter than this are not searched for: they would match ordinary words of a
// message far more often than they would reveal anything.
constexpr std::size_t kShortestHiddenSecret = 4;

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
// below 0x20 and be cut off the end of a message.
bool Trailing(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == ' ' || c == '.' || u < 0x20 || u == 0x7F;
}

// Records are numbered from 1 and read until the driver has no more. A failure of SQLGetDiagRecW
// itself also ends the loop, so this returns what it got and does not throw.
std::vector<OdbcDiagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<OdbcDiagnostic> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    // Wide, so that a server's message outside ASCII arrives intact.
    std::vector<SQLWCHAR> message(1024);
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        // The length leaves out the terminator, so a text of 1024 units does not fit the first
        // buffer of 1024. The buffer grows to 1025 and the same record is read again; the larger
        // buffer then serves the records after it.
        if (rc == SQL_SUCCESS_WITH_INFO && static_cast<std::size_t>(length) >= message.size()) {
            message.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, record, state, &native, message.data(),
                                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        // Clamped, so that a negative length, or one still beyond the buffer, cannot lead the copy
        // outside it.
        const std::size_t units = std::min(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
        std::u16string text(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(units));
        records.push_back(
            {std::string(std::begin(state), std::find(std::begin(state), std::end(state), 0)),
             native, TrimProviderText(Utf8FromUtf16(text))});
    }
    return records;
}

// Joins the texts in the order of the records, skipping empty ones and repeats: "A", "B", "A"
// gives "A" and "B" on two lines. The views in `texts` point into `records`, which must stay
// unchanged meanwhile.
std::string MessageOf(const std::vector<OdbcDiagnostic>& records) {
    std::vector<std::string_view> texts;
    std::string message;
    for (const auto& record : records) {
        if (record.text.empty() || std::ranges::find(texts, record.text) != texts.end())
            continue;
        texts.push_back(record.text);
        if (!message.empty())
            message += '\n';
        message += record.text;
    }
    return message;
}

std::string Masked(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& secret : secrets) {
        if (secret.size() < kShortestHiddenSecret)
            continue;
        for (std::size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at)) {
            // The search resumes behind the three asterisks, so that they cannot become part of
            // another match of the same secret.
            text.replace(at, secret.size(), "***");
            at += 3;
        }
    }
    return text;
}

}  // namespace

std::string TrimProviderText(std::string_view text) {
    while (!text.empty() && Trailing(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

namespace {

bool IsTimeOut(const OdbcDiagnostic& record) {
    return record.state == "HYT00" || record.state == "HYT01";
}

// One matching record is enough, wherever it stands in the list; no records at all make a refusal.
Error::Kind KindOf(const std::vector<OdbcDiagnostic>& records) {
    const bool lost = std::ranges::any_of(
        records, [](const OdbcDiagnostic& r) { return r.state.starts_with("08") || IsTimeOut(r); });
    return lost ? Error::Kind::LinkLost : Error::Kind::Refused;
}

}  // namespace

// `records` is copied here, not moved: KindOf reads it in the same argument list, and the order in
// which arguments are evaluated is not fixed.
OdbcError::OdbcError(const std::string& message, std::vector<OdbcDiagnostic> records)
    : OdbcError(message, records, KindOf(records)) {}

bool OdbcError::TimedOut() const {
    return std::ranges::any_of(records_, IsTimeOut);
}

// Passes on the present kind instead of deriving it from the records, so an error made by
// AsLinkLost remains a lost link.
OdbcError OdbcError::WithoutSecrets(const std::vector<std::string>& secrets) const {
    std::vector<OdbcDiagnostic> records = records_;
    for (auto& record : records)
        record.text = Masked(std::move(record.text), secrets);
    return OdbcError(Masked(what(), secrets), std::move(records), kind());
}

void ThrowOdbcError(SQLSMALLINT handleType, SQLHANDLE handle, std::string_view fallback) {
    std::vector<OdbcDiagnostic> records = ReadDiagnostics(handleType, handle);
    std::string message = MessageOf(records);
    if (message.empty())
        message = fallback;
    throw OdbcError(message, std::move(records));
}

// The end of the result is sorted out first, because CheckStatement lets SQL_NO_DATA pass and the
// caller would take it for a row.
bool CheckFetch(SQLRETURN rc, SQLHSTMT statement) {
    if (rc == SQL_NO_DATA)
        return false;
    CheckStatement(rc, statement);
    // Warnings are of class 01; anything else among the diagnostics is an error.
    if (rc == SQL_SUCCESS_WITH_INFO &&
        std::ranges::any_of(ReadDiagnostics(SQL_HANDLE_STMT, statement),
                            [](const OdbcDiagnostic& r) { return !r.state.starts_with("01"); })) {
        // Reading diagnostics does not use them up, so the records just examined are read a second
        // time for the exception.
        ThrowOdbcError(SQL_HANDLE_STMT, statement);
    }
    return true;
}

void CheckOdbc(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    // An invalid handle has no diagnostics to ask for, hence the null handle, which makes the
    // fallback the message.
    if (rc == SQL_INVALID_HANDLE)
        ThrowOdbcError(handleType, SQL_NULL_HANDLE, "Invalid ODBC handle");
    if (rc == SQL_ERROR)
        ThrowOdbcError(handleType, handle);
}

}  // namespace zv
