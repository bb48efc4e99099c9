#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/dataset.h"
#include "db/dataset_decl.h"
#include "db/production/insert_statement.h"

namespace zv {

class MysqlResult;
class ProductionConnection;
struct MysqlColumnFacts;

// A dataset on the production connection. Open transfers the whole result; a posted row is
// not kept, only counted. Outside a transaction it is inserted at once; inside one it may be
// held back and sent with the rows after it in one multi-row insert, before anything else runs
// on the connection.
class ProductionDataset : public Dataset {
  public:
    ProductionDataset(const DatasetDecl& decl, ProductionConnection& connection);
    ~ProductionDataset() override;

    void ExecSQL() override;
    long long RowsAffected() const { return rowsAffected_; }

  protected:
    std::vector<ColumnInfo> Execute() override;
    void Release() override;
    bool AtEnd() const override;
    void Advance() override;
    int CountRows() override;
    const Value& RowValue(int column) const override;
    bool Accepts(Kind field, Kind column) const override;
    void Insert(std::span<const Value> row) override;

  private:
    friend class ProductionConnection;
    ProductionConnection& Connection() const;
    void InsertAtOnce(std::span<const Value> row);
    void Queue(std::span<const Value> row);
    void SendBatch();  // the rows held back, if any
    void DropBatch();

    ProductionConnection* connection_;
    std::unique_ptr<MysqlResult> result_;
    std::vector<MysqlColumnFacts> facts_;
    std::vector<InsertColumn> targets_;
    std::string table_;          // quoted; empty when the result is not the columns of one table
    std::string insertHead_;     // what every posted row's statement starts with
    std::string statement_;      // the last posted row's statement; its room serves the next
    std::string values_;         // the values of the row being queued
    std::size_t batchRows_ = 0;  // rows held back in statement_
    // Cells of the current row, converted when first read.
    mutable std::vector<std::optional<Value>> row_;
    std::int64_t posted_ = 0;
    long long rowsAffected_ = 0;
};

}  // namespace zv
