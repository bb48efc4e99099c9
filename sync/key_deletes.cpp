#include "sync/key_deletes.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/sql_literal.h"
#include "db/text.h"

namespace zv {

namespace {

std::string AsBytes(const std::string& expression) {
    return "CAST(CONVERT(" + expression + " USING utf8mb4) AS BINARY)";
}

}  // namespace

KeyDeletes::KeyDeletes(ProductionConnection& connection, std::string table,
                       std::vector<KeyColumn> key)
    : connection_(connection), table_(std::move(table)), key_(std::move(key)) {}

void KeyDeletes::AppendLiteral(std::string& out, const KeyColumn& column, StoredCell cell,
                               bool exact) {
    if (!cell) {
        out += "NULL";
        return;
    }
    char digits[32];
    switch (column.kind) {
        case Kind::Integer:
            if (const auto whole = ParseNumber<std::int64_t>(*cell)) {
                out.append(digits, std::to_chars(digits, digits + sizeof digits, *whole).ptr);
                return;
            }
            break;
        case Kind::Float:
            // The shortest form that reads back as the same number.
            if (const auto number = ParseNumber<double>(*cell)) {
                out.append(digits, std::to_chars(digits, digits + sizeof digits, *number).ptr);
                return;
            }
            break;
        default:
            break;
    }
    std::string literal;
    connection_.Session().AppendQuoted(literal, *cell);
    out += exact && IsCharacterText(column.kind) ? AsBytes(literal) : literal;
}

void KeyDeletes::Add(std::span<const StoredCell> key) {
    plain_ += keys_ == 0 ? '(' : ',';
    exact_ += keys_ == 0 ? '(' : ',';
    for (std::size_t i = 0; i < key_.size(); ++i) {
        plain_ += i == 0 ? '(' : ',';
        exact_ += i == 0 ? '(' : ',';
        AppendLiteral(plain_, key_[i], key[i], false);
        AppendLiteral(exact_, key_[i], key[i], true);
    }
    plain_ += ')';
    exact_ += ')';
    ++keys_;
    if (keys_ >= connection_.Batches().rows ||
        plain_.size() + exact_.size() >= connection_.BatchBytes()) {
        Flush();
    }
}

void KeyDeletes::Flush() {
    if (keys_ == 0)
        return;
    std::string columns;
    std::string exact;
    for (std::size_t i = 0; i < key_.size(); ++i) {
        const std::string name = QuoteIdentifier(key_[i].name);
        columns += i == 0 ? '(' : ',';
        exact += i == 0 ? '(' : ',';
        columns += name;
        exact += IsCharacterText(key_[i].kind) ? AsBytes(name) : name;
    }
    std::string statement = "DELETE FROM ";
    statement += table_;
    statement += " WHERE ";
    statement += columns;
    statement += ") IN ";
    statement += plain_;
    statement += ") AND ";
    statement += exact;
    statement += ") IN ";
    statement += exact_;
    statement += ')';
    plain_.clear();
    exact_.clear();
    keys_ = 0;
    MysqlSession& session = connection_.Session();
    session.Execute(statement);
    deleted_ += session.AffectedRows();
}

}  // namespace zv
