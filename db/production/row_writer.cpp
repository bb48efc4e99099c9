/*
 * Gathers rows into the text of one INSERT and sends it when a row or byte limit is reached. Add
 * decides when to call Flush, and the caller makes the last Flush for a part-filled batch.
 */
#include "db/production/row_writer.h"

#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "platform/error.h"

namespace zv {

RowWriter::RowWriter(ProductionConnection& connection, std::string head)
    : connection_(connection), head_(std::move(head)) {}

RowWriter::~RowWriter() {
    unsent_.Check(rows_ > 0, "a RowWriter was destroyed with rows never sent (no Flush)");
}

void RowWriter::Add(std::string_view values) {
    if (bytes_ == 0)
        bytes_ = connection_.BatchBytes();
    // The 1 is the comma: with a limit of 100, 90 bytes held and a row of 10 make 101, so the held
    // rows go first. A row over the limit by itself still goes, alone.
    if (rows_ > 0 && statement_.size() + 1 + values.size() > bytes_)
        Flush();
    if (rows_ == 0) {
        statement_.assign(head_);
    } else {
        statement_ += ',';
    }
    statement_ += values;
    ++rows_;
    if (rows_ >= connection_.Batches().rows || statement_.size() >= bytes_)
        Flush();
}

void RowWriter::Flush() {
    if (rows_ == 0)
        return;
    const auto rows = static_cast<std::int64_t>(rows_);
    // Cleared before Execute, so a statement that fails is not sent again by a later Flush. The
    // next Add then overwrites the old text.
    rows_ = 0;
    MysqlSession& session = connection_.Session();
    session.Execute(statement_);
    const std::int64_t affected = session.AffectedRows();
    if (affected != rows) {
        throw Error(std::to_string(affected) + " record(s) updated. Only " +
                    (rows == 1 ? std::string("one record") : std::to_string(rows) + " records") +
                    " should have been updated.");
    }
    written_ += rows;
}

}  // namespace zv
