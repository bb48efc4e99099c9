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

    // Opens on the columns of the query's result without reading a row (the SQL text must be a
    // plain select that a limit can end): fields bind, rows can be appended and posted.
    void OpenColumns();
    // While `rows` is set, a posted row is not sent but appended to it, one value a column, as
    // the table would give it back (WrittenValue); a row refused by our own rules still fails.
    void KeepPosted(std::vector<Value>* rows) { kept_ = rows; }
    // Posts a whole row of values, one a column of the result, as Post does.
    void PostRow(std::span<const Value> row) { Insert(row); }
    // The table posted rows go to, quoted; empty when the result is not one table's columns.
    const std::string& Table() const { return table_; }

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
    friend class StoredRows;
    friend class KeyDeletes;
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
    std::vector<Value>* kept_ = nullptr;
    bool columnsOnly_ = false;
    long long rowsAffected_ = 0;
};

}  // namespace zv
