#pragma once

#include <mysql.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "db/production/client_library.h"

namespace zv {

// A complete result transferred from the server, with a cursor on one row; frees it when the
// owner goes.
class MysqlResult {
  public:
    MysqlResult(const MysqlApi& api, MYSQL_RES* result);  // stands on the first row
    ~MysqlResult();
    MysqlResult(const MysqlResult&) = delete;
    MysqlResult& operator=(const MysqlResult&) = delete;

    std::span<const MYSQL_FIELD> Fields() const;

    bool HasRow() const { return row_ != nullptr; }
    void Next();
    // The raw text of a cell of the current row; nullopt for NULL.
    std::optional<std::string_view> Cell(std::size_t column) const;

  private:
    const MysqlApi& api_;
    MYSQL_RES* result_;
    MYSQL_ROW row_ = nullptr;
    unsigned long* lengths_ = nullptr;
};

}  // namespace zv
