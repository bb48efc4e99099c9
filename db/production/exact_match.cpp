/*
 * Builds both sides of a comparison on column values: the column's expression and the literals set
 * against it. For an exact match, character text on either side takes the same conversion and
 * cast, while other kinds stay as they are. The plain variant runs through the same literal code
 * and leaves out only that wrapping.
 */
#include "db/production/exact_match.h"

#include <charconv>

#include "db/kind.h"
#include "db/production/sql_literal.h"
#include "db/text.h"

namespace zv {

namespace {

// Converting to utf8mb4 first puts both sides in one character set; without it, equal text stored
// in another character set could differ in its bytes.
std::string AsBytes(const std::string& expression) {
    return "CAST(CONVERT(" + expression + " USING utf8mb4) AS BINARY)";
}

}  // namespace

std::string ExactColumn(const InsertColumn& column) {
    const std::string name = QuoteIdentifier(column.name);
    return IsCharacterText(column.kind) ? AsBytes(name) : name;
}

namespace {

void AppendLiteral(std::string& out, const InsertColumn& column, const Value& value,
                   const Escaper& escape, bool exact) {
    if (const auto* text = std::get_if<std::u16string>(&value)) {
        std::string utf8;
        AppendUtf8(utf8, *text);
        std::string literal = "'";
        escape(literal, utf8);
        literal += '\'';
        out += exact && IsCharacterText(column.kind) ? AsBytes(literal) : literal;
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no
        // terminator, so the length comes from the returned pointer.
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, *whole).ptr);
    } else if (const auto* number = std::get_if<double>(&value)) {
        if (column.kind == Kind::Date) {
            out += DateLiteral(*number);
        } else if (column.kind == Kind::DateTime) {
            out += DateTimeLiteral(*number);
        } else {
            // The shortest form that reads back as the same number.
            char digits[32];
            out.append(digits, std::to_chars(digits, digits + sizeof digits, *number).ptr);
        }
    } else {
        // In SQL a comparison with NULL is never true.
        out += "NULL";
    }
}

}  // namespace

void AppendExactLiteral(std::string& out, const InsertColumn& column, const Value& value,
                        const Escaper& escape) {
    AppendLiteral(out, column, value, escape, true);
}

void AppendPlainLiteral(std::string& out, const InsertColumn& column, const Value& value,
                        const Escaper& escape) {
    AppendLiteral(out, column, value, escape, false);
}

}  // namespace zv
