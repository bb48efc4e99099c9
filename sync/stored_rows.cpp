/*
 * Reads a table as a stream: the constructor sends one select and takes its result unbuffered, and
 * each Next copies one row into row_ in the caller's order of columns. The same row_ is filled
 * again each time, so what Row returned before is overwritten.
 */
#include "sync/stored_rows.h"

#include "db/production/mysql_quoting.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"

namespace zv {

bool StoredRows::Any(MysqlSession& session, std::string_view table) {
    session.Execute("select 1 from " + std::string(table) + " limit 1");
    const auto result = session.StoreResult();
    return result && result->HasRow();
}

StoredRows::StoredRows(MysqlSession& session, std::string_view table,
                       std::span<const std::string> columns, std::span<const std::size_t> order)
    : session_(session), order_(order.begin(), order.end()), row_(order.size()) {
    // No order: the server would sort the whole table for it, and the caller looks rows up.
    std::string select = "select ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            select += ',';
        select += QuoteIdentifier(columns[i]);
    }
    select += " from ";
    select += table;
    session_.Execute(select);
    result_ = session_.UseResult();
}

StoredRows::~StoredRows() = default;

bool StoredRows::Next() {
    if (!result_)
        return false;
    // The result already stands on its first row when it is made, so the first call must not
    // advance or that row would be lost.
    if (started_)
        result_->Next();
    started_ = true;
    // A missing row can mean the end or a broken read, so the session is checked before this
    // counts as the end.
    if (!result_->HasRow()) {
        session_.CheckFetch(*result_);
        return false;
    }
    // With an order of {2, 0}, the row is cell 2 followed by cell 0.
    for (std::size_t i = 0; i < order_.size(); ++i)
        row_[i] = result_->Cell(order_[i]);
    return true;
}

}  // namespace zv
