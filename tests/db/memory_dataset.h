/*
 * Execute hands out the columns given to the constructor and goes back to the first row; AtEnd,
 * Advance and RowValue then walk the given rows. Inserted rows are collected in posted and not
 * among the rows that are read, so a test looks there for what a Post sent.
 */
#pragma once

#include <utility>
#include <vector>

#include "db/dataset.h"

namespace zv::test {

// A dataset over rows held in the test, to exercise the field rules without a server.
class MemoryDataset : public Dataset {
  public:
    MemoryDataset(std::span<const FieldDef> fields, std::vector<ColumnInfo> columns,
                  std::vector<std::vector<Value>> rows = {}, const CodePage* ansi = nullptr)
        : Dataset("mem", fields, ansi),
          columnsToGive_(std::move(columns)),
          rows_(std::move(rows)) {}

    std::vector<std::vector<Value>> posted;

  protected:
    std::vector<ColumnInfo> Execute() override {
        row_ = 0;
        return columnsToGive_;
    }
    void Release() override {}
    bool AtEnd() const override { return row_ >= rows_.size(); }
    void Advance() override { ++row_; }
    int CountRows() override { return static_cast<int>(rows_.size()); }
    // Needs a current row: call it while AtEnd is false.
    const Value& RowValue(int column) const override { return rows_[row_][column]; }
    bool Accepts(Kind field, Kind column) const override { return field == column; }
    void Insert(std::span<const Value> row) override {
        // Copied, because the span just refers to the caller's values.
        posted.emplace_back(row.begin(), row.end());
    }

  private:
    std::vector<ColumnInfo> columnsToGive_;
    std::vector<std::vector<Value>> rows_;
    std::size_t row_ = 0;
};

}  // namespace zv::test
