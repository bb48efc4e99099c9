/*
 * Reads a table back through the dataset's own column descriptions. The constructor sends the
 * select and keeps its result open, and each Next converts one row into the same reused vector, so
 * a caller that wants to keep a row copies it before moving on.
 */
#include "db/production/stored_rows.h"

#include "db/production/cell_value.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/production_dataset.h"
#include "db/production/sql_literal.h"

namespace zv {

bool StoredRows::Any(ProductionDataset& dataset) {
    MysqlSession& session = dataset.Connection().Session();
    session.Execute("select 1 from " + dataset.table_ + " limit 1");
    const auto result = session.StoreResult();
    return result && result->HasRow();
}

StoredRows::StoredRows(ProductionDataset& dataset)
    : dataset_(dataset), session_(dataset.Connection().Session()) {
    // No order: the server would sort the whole table for it, and the caller looks rows up.
    std::string select = "select ";
    // Columns are selected in the order of targets_, so in Next the index i means the same column
    // in the result, targets_ and facts_.
    for (std::size_t i = 0; i < dataset_.targets_.size(); ++i) {
        if (i > 0)
            select += ',';
        select += QuoteIdentifier(dataset_.targets_[i].name);
    }
    select += " from ";
    select += dataset_.table_;
    session_.Execute(select);
    result_ = session_.UseResult();
    row_.resize(dataset_.targets_.size());
}

StoredRows::~StoredRows() = default;

bool StoredRows::Next() {
    if (!result_)
        return false;
    // The first call must not advance: the result already stands on its first row, which would be
    // skipped.
    if (started_)
        result_->Next();
    started_ = true;
    if (!result_->HasRow()) {
        // Having no row can also mean that the fetch broke off, so the session is checked before
        // the end is reported.
        session_.CheckFetch();
        return false;
    }
    for (std::size_t i = 0; i < row_.size(); ++i) {
        const auto cell = result_->Cell(i);
        row_[i] = cell ? CellValue(dataset_.facts_[i], dataset_.targets_[i].kind, *cell) : Value{};
    }
    return true;
}

}  // namespace zv
