#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sync/cell_match.h"

namespace zv {

class MysqlResult;
class MysqlSession;

// The rows a production table holds, read one at a time in the order the server gives them,
// without holding them all. Nothing else may run on the session while it lives.
class StoredRows {
  public:
    // Whether `table` (quoted) holds a row: one short query, so that an empty table needs no
    // reading back.
    static bool Any(MysqlSession& session, std::string_view table);

    // Reads every one of `columns` (the table's, in its order) of `table`; a row gives the
    // cells of the columns `order` names, in that order.
    StoredRows(MysqlSession& session, std::string_view table, std::span<const std::string> columns,
               std::span<const std::size_t> order);
    ~StoredRows();
    StoredRows(const StoredRows&) = delete;
    StoredRows& operator=(const StoredRows&) = delete;

    // Moves to the first row, then to each next one; false at the end.
    bool Next();
    std::span<const StoredCell> Row() const { return row_; }

  private:
    MysqlSession& session_;
    std::unique_ptr<MysqlResult> result_;
    std::vector<std::size_t> order_;
    std::vector<StoredCell> row_;
    bool started_ = false;
};

}  // namespace zv
