/*
 * Gathers keys as two parallel lists of SQL tuples, one plain and one exact, and deletes the rows
 * matching both with a single statement. Add flushes by itself once a batch limit is reached; the
 * caller must call Flush after the last key, since keys still gathered are not sent on
 * destruction.
 */
#include "db/production/key_deletes.h"

#include "db/production/exact_match.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/production_dataset.h"
#include "db/production/sql_literal.h"

namespace zv {

KeyDeletes::KeyDeletes(ProductionDataset& dataset, std::span<const int> key)
    : dataset_(dataset), key_(key.begin(), key.end()) {}

void KeyDeletes::Add(std::span<const Value> key) {
    ProductionConnection& connection = dataset_.Connection();
    MysqlSession& session = connection.Session();
    const auto escape = [&](std::string& out, std::string_view text) {
        session.AppendEscaped(out, text);
    };
    // The first key opens the outer list and later ones add a comma; Flush writes the closing
    // parenthesis.
    plain_ += keys_ == 0 ? '(' : ',';
    exact_ += keys_ == 0 ? '(' : ',';
    for (std::size_t i = 0; i < key_.size(); ++i) {
        const InsertColumn& column = dataset_.targets_[key_[i]];
        plain_ += i == 0 ? '(' : ',';
        exact_ += i == 0 ? '(' : ',';
        AppendPlainLiteral(plain_, column, key[i], escape);
        AppendExactLiteral(exact_, column, key[i], escape);
    }
    plain_ += ')';
    exact_ += ')';
    ++keys_;
    // The check follows the append, so a statement may exceed the byte limit by one key.
    if (keys_ >= connection.batch_.rows || plain_.size() + exact_.size() >= connection.BatchBytes())
        Flush();
}

void KeyDeletes::Flush() {
    if (keys_ == 0)
        return;
    std::string columns;
    std::string exact;
    for (std::size_t i = 0; i < key_.size(); ++i) {
        const InsertColumn& column = dataset_.targets_[key_[i]];
        columns += i == 0 ? '(' : ',';
        exact += i == 0 ? '(' : ',';
        columns += QuoteIdentifier(column.name);
        exact += ExactColumn(column);
    }
    // For key columns a (a number) and b (text) with keys (1,'x') and (2,'y'), the plain half
    // reads (a,b) IN ((1,'x'),(2,'y')); the exact half repeats it with b and its literals cast to
    // bytes.
    std::string statement = "DELETE FROM ";
    statement += dataset_.table_;
    statement += " WHERE ";
    statement += columns;
    statement += ") IN ";
    statement += plain_;
    statement += ") AND ";
    statement += exact;
    statement += ") IN ";
    statement += exact_;
    statement += ')';
    // Emptied before the statement runs, so if Execute throws, these keys are gone and a later
    // Flush does not resend them.
    plain_.clear();
    exact_.clear();
    keys_ = 0;
    MysqlSession& session = dataset_.Connection().Session();
    session.Execute(statement);
    deleted_ += session.AffectedRows();
}

}  // namespace zv
