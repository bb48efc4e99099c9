#include "db/production/insert_statement.h"

#include <algorithm>

#include "db/production/sql_literal.h"
#include "db/text.h"

namespace zv {

namespace {

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The connection's utf8 carries at most three bytes a character, and a server in strict mode
// refuses the whole row for one character beyond the Basic Multilingual Plane: such a
// character goes as one "?" instead, the mark a lenient server leaves for it too.
std::string Utf8WithinBmp(std::u16string_view text) {
    if (std::ranges::none_of(text, IsSurrogate))
        return Utf8FromUtf16(text);
    std::u16string bmp;
    bmp.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            bmp += u'?';
            ++i;
        } else {
            bmp += text[i];  // a lone surrogate becomes U+FFFD on the way
        }
    }
    return Utf8FromUtf16(bmp);
}

std::string Literal(const InsertColumn& column, const Value& value,
                    const std::function<std::string(std::string_view)>& escape) {
    if (const auto* text = std::get_if<std::u16string>(&value)) {
        // Built by appending: GCC 12 warns falsely on "'" + std::string&& in release builds.
        std::string quoted(1, '\'');
        quoted += escape(Utf8WithinBmp(*text));
        quoted += '\'';
        return quoted;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return std::to_string(*whole);
    if (const auto* number = std::get_if<double>(&value)) {
        if (column.kind == Kind::Date)
            return DateLiteral(*number);
        if (column.kind == Kind::DateTime)
            return DateTimeLiteral(*number);
        return FloatLiteral(*number);
    }
    return "DEFAULT";
}

}  // namespace

std::string InsertHead(std::string_view table, std::span<const InsertColumn> columns) {
    std::string head = "INSERT INTO ";
    head += table;
    head += " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            head += ", ";
        head += QuoteIdentifier(columns[i].name);
    }
    head += ") VALUES (";
    return head;
}

void InsertRow(std::string& statement, std::string_view head, std::span<const InsertColumn> columns,
               std::span<const Value> row,
               const std::function<std::string(std::string_view)>& escape) {
    statement.assign(head);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            statement += ", ";
        statement += Literal(columns[i], i < row.size() ? row[i] : Value{}, escape);
    }
    statement += ')';
}

std::string InsertStatement(std::string_view table, std::span<const InsertColumn> columns,
                            std::span<const Value> row,
                            const std::function<std::string(std::string_view)>& escape) {
    std::string statement;
    InsertRow(statement, InsertHead(table, columns), columns, row, escape);
    return statement;
}

}  // namespace zv
