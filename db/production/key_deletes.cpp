#include "db/production/key_deletes.h"

#include "db/production/exact_match.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/production_dataset.h"

namespace zv {

KeyDeletes::KeyDeletes(ProductionDataset& dataset, std::span<const int> key)
    : dataset_(dataset), key_(key.begin(), key.end()) {}

void KeyDeletes::Add(std::span<const Value> key) {
    ProductionConnection& connection = dataset_.Connection();
    MysqlSession& session = connection.Session();
    const auto escape = [&](std::string& out, std::string_view text) {
        session.AppendEscaped(out, text);
    };
    if (keys_ == 0) {
        statement_ = "DELETE FROM ";
        statement_ += dataset_.table_;
        statement_ += " WHERE (";
    } else {
        statement_ += " OR (";
    }
    for (std::size_t i = 0; i < key_.size(); ++i) {
        const InsertColumn& column = dataset_.targets_[key_[i]];
        if (i > 0)
            statement_ += " AND ";
        statement_ += ExactColumn(column);
        statement_ += " <=> ";
        AppendExactLiteral(statement_, column, key[i], escape);
    }
    statement_ += ')';
    ++keys_;
    if (keys_ >= connection.batch_.rows || statement_.size() >= connection.BatchBytes())
        Flush();
}

void KeyDeletes::Flush() {
    if (keys_ == 0)
        return;
    MysqlSession& session = dataset_.Connection().Session();
    session.Execute(statement_);
    deleted_ += session.AffectedRows();
    statement_.clear();
    keys_ = 0;
}

}  // namespace zv
