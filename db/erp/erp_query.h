#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "db/dataset.h"
#include "db/dataset_decl.h"
#include "db/erp/erp_column_kind.h"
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
    void Fetch() override;
    void Release() override;
    bool AtEnd() const override { return row_ >= rows_.Count(); }
    void Advance() override { ++row_; }
    int CountRows() override { return static_cast<int>(rows_.Count()); }
    const Value& RowValue(int column) const override;
    bool Accepts(Kind field, Kind column) const override;

  private:
    void Run();

    ErpConnection& connection_;
    std::optional<OdbcStatement> statement_;  // between Execute and Fetch
    std::vector<const ResultColumn*> kept_;   // per column of the dataset: its result column
    std::vector<ResultColumn> result_;
    ErpRows rows_;
    std::vector<int> slots_;  // per column of the dataset: its place in a row of rows_, or -1
    std::size_t row_ = 0;
};

}  // namespace zv
