#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "db/dataset.h"
#include "db/dataset_decl.h"
#include "db/erp/erp_connection.h"
#include "db/erp/erp_result.h"

namespace zv {

// A read-only ERP query: runs its SQL text on the ERP connection (opening it when closed)
// and holds the whole result in memory as a static set of rows.
class ErpQuery : public Dataset {
  public:
    ErpQuery(const DatasetDecl& decl, ErpConnection& connection, const CodePage& ansi);

  protected:
    std::vector<ColumnInfo> Execute() override;
    void Release() override;
    bool AtEnd() const override { return row_ >= rows_.Count(); }
    void Advance() override { ++row_; }
    int CountRows() override { return static_cast<int>(rows_.Count()); }
    const Value& RowValue(int column) const override;
    bool Accepts(Kind field, Kind column) const override;

  private:
    // The result columns to read: those the declared fields stand on, or every one when the
    // query declares no fields. None when a field will not bind, so nothing is read.
    std::optional<std::vector<FetchColumn>> ColumnsToRead(const std::vector<ResultColumn>& result,
                                                          const std::vector<ColumnInfo>& columns);

    ErpConnection& connection_;
    ErpRows rows_;
    std::vector<int> slots_;  // per column of the dataset: its place in a row of rows_, or -1
    std::size_t row_ = 0;
};

}  // namespace zv
