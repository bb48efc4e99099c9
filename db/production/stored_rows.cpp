#include "db/production/stored_rows.h"

#include "db/production/cell_value.h"
#include "db/production/exact_match.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/production_dataset.h"
#include "db/production/sql_literal.h"

namespace zv {

StoredRows::StoredRows(ProductionDataset& dataset, std::span<const int> key)
    : dataset_(dataset), session_(dataset.Connection().Session()), key_(key.begin(), key.end()) {
    std::string select = "select ";
    for (std::size_t i = 0; i < dataset_.targets_.size(); ++i) {
        if (i > 0)
            select += ',';
        select += QuoteIdentifier(dataset_.targets_[i].name);
    }
    select += " from ";
    select += dataset_.table_;
    select += " order by ";
    for (std::size_t i = 0; i < key_.size(); ++i) {
        if (i > 0)
            select += ',';
        select += ExactColumn(dataset_.targets_[key_[i]]);
    }
    session_.Execute(select);
    result_ = session_.UseResult();
}

StoredRows::~StoredRows() = default;

bool StoredRows::Next() {
    if (!inOrder_ || !result_)
        return false;
    if (started_)
        result_->Next();
    started_ = true;
    if (!result_->HasRow()) {
        session_.CheckFetch();
        return false;
    }
    std::vector<Value> row(dataset_.targets_.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto cell = result_->Cell(i);
        if (cell)
            row[i] = CellValue(dataset_.facts_[i], dataset_.targets_[i].kind, *cell);
    }
    if (!row_.empty()) {
        for (int k : key_) {
            const auto order = CompareValues(row_[k], row[k]);
            if (order < 0)
                break;
            if (order > 0) {
                inOrder_ = false;
                return false;
            }
        }
    }
    row_ = std::move(row);
    return true;
}

}  // namespace zv
