/*
 * Collects keys into one DELETE statement and sends it when the batch is full or on Flush. The
 * constructor prepares the two column lists once; Add then appends each key to two matching lists
 * of values, plain_ and exact_, and Flush joins the four pieces and closes their parentheses. The
 * last keys go out only if the caller ends with Flush, which the destructor checks.
 */
#include "sync/key_deletes.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "db/production/mysql_quoting.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/text.h"

namespace zv {

namespace {

// A text as MySQL compares it byte for byte, whatever the collation.
void AppendAsBytes(std::string& out, std::string_view expression) {
    out += "CAST(CONVERT(";
    out += expression;
    out += " USING utf8mb4) AS BINARY)";
}

}  // namespace

KeyDeletes::KeyDeletes(ProductionConnection& connection, std::string table,
                       std::vector<KeyColumn> key)
    : connection_(connection), table_(std::move(table)), key_(std::move(key)) {
    // Both lists are left without their closing parenthesis, which Flush adds. For a text column a
    // and a number b they become "(`a`,`b`" and "(CAST(CONVERT(`a` USING utf8mb4) AS BINARY),`b`".
    for (std::size_t i = 0; i < key_.size(); ++i) {
        const std::string name = QuoteIdentifier(key_[i].name);
        plainColumns_ += i == 0 ? '(' : ',';
        exactColumns_ += i == 0 ? '(' : ',';
        plainColumns_ += name;
        if (IsCharacterText(key_[i].kind))
            AppendAsBytes(exactColumns_, name);
        else
            exactColumns_ += name;
    }
}

KeyDeletes::~KeyDeletes() {
    unsent_.Check(keys_ > 0, "a KeyDeletes was destroyed with keys never sent (no Flush)");
}

void KeyDeletes::MakeLiteral(const KeyColumn& column, StoredCell cell) {
    literal_.clear();
    if (!cell) {
        literal_ = "NULL";
        return;
    }
    char digits[32];
    // A cell that does not parse as its column's number leaves the switch and is quoted as text,
    // like the cells of the other kinds. The 32 characters hold the longest int64 (20) and the
    // longest shortest-form double (24).
    switch (column.kind) {
        case Kind::Integer:
            if (const auto whole = ParseNumber<std::int64_t>(*cell)) {
                literal_.append(digits, std::to_chars(digits, digits + sizeof digits, *whole).ptr);
                return;
            }
            break;
        case Kind::Float:
            // The shortest form that reads back as the same number.
            if (const auto number = ParseNumber<double>(*cell)) {
                literal_.append(digits, std::to_chars(digits, digits + sizeof digits, *number).ptr);
                return;
            }
            break;
        default:
            break;
    }
    connection_.Session().AppendQuoted(literal_, *cell);
}

void KeyDeletes::Add(std::span<const StoredCell> key) {
    plain_ += keys_ == 0 ? '(' : ',';
    exact_ += keys_ == 0 ? '(' : ',';
    for (std::size_t i = 0; i < key_.size(); ++i) {
        plain_ += i == 0 ? '(' : ',';
        exact_ += i == 0 ? '(' : ',';
        MakeLiteral(key_[i], key[i]);
        plain_ += literal_;
        // Must make the same choice by kind as the constructor did for the column, or bytes would
        // be compared with text. A NULL stays bare.
        if (key[i] && IsCharacterText(key_[i].kind))
            AppendAsBytes(exact_, literal_);
        else
            exact_ += literal_;
    }
    plain_ += ')';
    exact_ += ')';
    ++keys_;
    // Checked once the key is complete, so a statement never ends inside one. Both lists count
    // towards the bytes, as each key is written twice.
    if (keys_ >= connection_.Batches().rows ||
        plain_.size() + exact_.size() >= connection_.BatchBytes()) {
        Flush();
    }
}

void KeyDeletes::Flush() {
    if (keys_ == 0)
        return;
    std::string statement = "DELETE FROM ";
    statement += table_;
    statement += " WHERE ";
    statement += plainColumns_;
    statement += ") IN ";
    statement += plain_;
    statement += ") AND ";
    statement += exactColumns_;
    statement += ") IN ";
    statement += exact_;
    statement += ')';
    // Emptied before the statement is sent: should Execute throw, the keys no longer count as
    // unsent and a later Flush does not repeat them.
    plain_.clear();
    exact_.clear();
    keys_ = 0;
    MysqlSession& session = connection_.Session();
    session.Execute(statement);
    deleted_ += session.AffectedRows();
}

}  // namespace zv
