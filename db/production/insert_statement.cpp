#include "db/production/insert_statement.h"

#include <algorithm>
#include <charconv>

#include "db/production/cell_value.h"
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
void AppendUtf8WithinBmp(std::string& out, std::u16string_view text) {
    if (std::ranges::none_of(text, IsSurrogate))
        return AppendUtf8(out, text);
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
    AppendUtf8(out, bmp);
}

// Appends the literal of one value; `utf8` is room for text on its way, kept between calls.
void AppendLiteral(std::string& out, std::string& utf8, const InsertColumn& column,
                   const Value& value, const Escaper& escape) {
    if (const auto* text = std::get_if<std::u16string>(&value)) {
        utf8.clear();
        AppendUtf8WithinBmp(utf8, *text);
        out += '\'';
        escape(out, utf8);
        out += '\'';
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, *whole).ptr);
    } else if (const auto* number = std::get_if<double>(&value)) {
        out += column.kind == Kind::Date       ? DateLiteral(*number)
               : column.kind == Kind::DateTime ? DateTimeLiteral(*number)
                                               : FloatLiteral(*number);
    } else {
        out += "DEFAULT";
    }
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
    head += ") VALUES ";
    return head;
}

void AppendValues(std::string& statement, std::span<const InsertColumn> columns,
                  std::span<const Value> row, const Escaper& escape) {
    statement += '(';
    std::string utf8;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            statement += ", ";
        AppendLiteral(statement, utf8, columns[i], i < row.size() ? row[i] : Value{}, escape);
    }
    statement += ')';
}

void InsertRow(std::string& statement, std::string_view head, std::span<const InsertColumn> columns,
               std::span<const Value> row, const Escaper& escape) {
    statement.assign(head);
    AppendValues(statement, columns, row, escape);
}

Value WrittenValue(const InsertColumn& column, const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value)) {
        if (std::ranges::none_of(*text, IsSurrogate))
            return value;  // UTF-8 carries it unchanged
        std::string utf8;
        AppendUtf8WithinBmp(utf8, *text);
        return Utf16FromUtf8(utf8);
    }
    const auto* number = std::get_if<double>(&value);
    if (number == nullptr)
        return value;
    // Read back the way a cell of the column is read.
    const MysqlColumnFacts facts{};
    if (column.kind == Kind::Date || column.kind == Kind::DateTime) {
        const std::string literal =
            column.kind == Kind::Date ? DateLiteral(*number) : DateTimeLiteral(*number);
        return CellValue(facts, column.kind,
                         std::string_view(literal).substr(1, literal.size() - 2));
    }
    return CellValue(facts, Kind::Float, FloatLiteral(*number));
}

std::string InsertStatement(std::string_view table, std::span<const InsertColumn> columns,
                            std::span<const Value> row, const Escaper& escape) {
    std::string statement;
    InsertRow(statement, InsertHead(table, columns), columns, row, escape);
    return statement;
}

}  // namespace zv
