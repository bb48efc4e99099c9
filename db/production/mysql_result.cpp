/*
 * Steps through a client library result, keeping the current row and its cell lengths together for
 * Cell to read.
 */
#include "db/production/mysql_result.h"

namespace zv {

MysqlResult::MysqlResult(const MysqlApi& api, MYSQL_RES* result, ProgressSink* progress)
    : api_(api), result_(result), progress_(progress) {
    Next();
}

MysqlResult::~MysqlResult() {
    api_.free_result(result_);
}

std::span<const MYSQL_FIELD> MysqlResult::Fields() const {
    return {api_.fetch_fields(result_), api_.num_fields(result_)};
}

void MysqlResult::Next() {
    fetchStart_ = std::chrono::steady_clock::now();
    row_ = api_.fetch_row(result_);
    // The lengths belong to the current row alone, so they are fetched anew after every step.
    lengths_ = row_ ? api_.fetch_lengths(result_) : nullptr;
    Moved(progress_);
}

std::optional<std::string_view> MysqlResult::Cell(std::size_t column) const {
    if (row_ == nullptr || row_[column] == nullptr)
        return std::nullopt;
    // The explicit length keeps NUL bytes inside binary cells.
    return std::string_view(row_[column], lengths_[column]);
}

}  // namespace zv
