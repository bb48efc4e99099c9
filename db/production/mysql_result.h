#pragma once

#include <mysql.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "db/production/client_library.h"
#include "platform/progress_sink.h"

namespace zv {

// The result of one statement with a cursor on one row: transferred whole (mysql_store_result)
// or streamed from the server as the cursor moves (mysql_use_result). Frees it when the owner
// goes; a streamed result reads what the server still sends first.
class MysqlResult {
  public:
    // Stands on the first row. A streamed result tells `progress` of every row fetched.
    MysqlResult(const MysqlApi& api, MYSQL_RES* result, ProgressSink* progress = nullptr);
    ~MysqlResult();
    MysqlResult(const MysqlResult&) = delete;
    MysqlResult& operator=(const MysqlResult&) = delete;

    std::span<const MYSQL_FIELD> Fields() const;

    bool HasRow() const { return row_ != nullptr; }
    void Next();
    // When the last fetch began: the session's CheckFetch tells by it a fetch that ran out of
    // time.
    std::chrono::steady_clock::time_point FetchStart() const { return fetchStart_; }
    // The raw text of a cell of the current row; nullopt for NULL.
    std::optional<std::string_view> Cell(std::size_t column) const;

  private:
    const MysqlApi& api_;
    MYSQL_RES* result_;
    ProgressSink* progress_;
    std::chrono::steady_clock::time_point fetchStart_;
    MYSQL_ROW row_ = nullptr;
    unsigned long* lengths_ = nullptr;
};

}  // namespace zv
