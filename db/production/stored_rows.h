#pragma once

#include <memory>
#include <vector>

#include "db/value.h"

namespace zv {

class MysqlResult;
class MysqlSession;
class ProductionDataset;

// The rows a production table holds, read one at a time in the order the server gives them,
// without holding them all. Nothing else may run on the connection while it lives.
class StoredRows {
  public:
    // Whether the table of `dataset` (open on its columns) holds a row: one short query, so
    // that an empty table needs no reading back.
    static bool Any(ProductionDataset& dataset);

    // `dataset` is open on the columns of one table.
    explicit StoredRows(ProductionDataset& dataset);
    ~StoredRows();
    StoredRows(const StoredRows&) = delete;
    StoredRows& operator=(const StoredRows&) = delete;

    // Moves to the first row, then to each next one; false at the end.
    bool Next();
    // The current row, one value a column of the dataset, as a cell of it is read.
    const std::vector<Value>& Row() const { return row_; }

  private:
    ProductionDataset& dataset_;
    MysqlSession& session_;
    std::unique_ptr<MysqlResult> result_;
    std::vector<Value> row_;
    bool started_ = false;
};

}  // namespace zv
