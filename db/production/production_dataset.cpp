/*
 * Runs a dataset's SQL on the production connection, serves the stored result cell by cell and
 * turns posted rows into inserts. Execute describes the columns and works out the one table that
 * rows can go back to. Insert then keeps a row's values for the caller, inserts the row at once
 * or, inside a transaction, queues it in a growing multi-row statement that SendBatch sends when
 * it is full or on Release. facts_, targets_ and row_ run parallel to the result's columns.
 */
#include "db/production/production_dataset.h"

#include <cmath>

#include "db/production/cell_value.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_column_kind.h"
#include "db/production/production_connection.h"
#include "db/production/sql_literal.h"
#include "platform/error.h"

namespace zv {

namespace {

// A null pointer becomes an empty view, so callers compare names without testing for null.
std::string_view Text(const char* text, unsigned length) {
    return text ? std::string_view(text, length) : std::string_view();
}

// The table a row of this result is inserted into, or empty when the columns are not all
// plain columns of one table.
std::string TargetTable(std::span<const MYSQL_FIELD> fields) {
    if (fields.empty())
        return {};
    const std::string_view table = Text(fields[0].org_table, fields[0].org_table_length);
    const std::string_view db = Text(fields[0].db, fields[0].db_length);
    for (const MYSQL_FIELD& f : fields) {
        // The org_ names are those of the table itself, not aliases. In "select id, qty * 2 from
        // t" the second column has no original name, so the whole result counts as having no
        // target.
        if (table.empty() || Text(f.org_table, f.org_table_length) != table ||
            Text(f.db, f.db_length) != db || f.org_name_length == 0) {
            return {};
        }
    }
    std::string name;
    // The connection's own database needs no prefix; a table of another one does.
    if (!db.empty() && db != ProductionConnection::kDatabase)
        name = QuoteIdentifier(db) + ".";
    return name + QuoteIdentifier(table);
}

}  // namespace

ProductionDataset::ProductionDataset(const DatasetDecl& decl, ProductionConnection& connection)
    : Dataset(std::string(decl.name), decl.fields), connection_(&connection) {
    if (!decl.sql.empty())
        SQL.Add(decl.sql);
    connection.Attach(*this);
}

ProductionDataset::~ProductionDataset() {
    // Rows still held back belong to a transaction that never committed.
    if (batchRows_ > 0 && connection_ != nullptr)
        connection_->DropHeldRows();
    // Must follow the dropping of held rows, since Release sends whatever batchRows_ still counts.
    // It is called here because in the base destructor the overrides of this class are no longer
    // reached.
    Close();
    if (connection_ != nullptr)
        connection_->Detach(*this);
}

ProductionConnection& ProductionDataset::Connection() const {
    if (connection_ == nullptr)
        Fail("The production connection is gone");
    return *connection_;
}

std::vector<ColumnInfo> ProductionDataset::Execute() {
    MysqlSession& session = Connection().Session();
    if (SQL.Empty())
        throw Error("SQL Query is empty");
    // "limit 0" makes the server describe the columns without sending a row.
    session.Execute(columnsOnly_ ? SQL.Text() + " limit 0" : SQL.Text());
    result_ = session.StoreResult();
    if (!result_)
        throw Error("Can not open a Resultset");

    const auto fields = result_->Fields();
    std::vector<ColumnInfo> columns;
    // facts_ and targets_ are appended to, so Release must have emptied them since the last
    // Execute.
    for (const MYSQL_FIELD& f : fields) {
        facts_.push_back(DescribeField(f));
        columns.push_back(
            {std::string(Text(f.name, f.name_length)), ProductionColumnKind(facts_.back())});
        // Fields bind by the result's name, inserts use the table's: "select qty as amount" is
        // read as amount and written to qty.
        targets_.push_back({std::string(Text(f.org_name, f.org_name_length)), columns.back().kind});
    }
    table_ = TargetTable(fields);
    if (!table_.empty())
        insertHead_ = InsertHead(table_, targets_);
    // nullopt means not converted yet, which differs from Value{}, a converted NULL.
    row_.assign(fields.size(), std::nullopt);
    posted_ = 0;
    return columns;
}

void ProductionDataset::Release() {
    // Held rows go first; if that fails, the result and the column lists are still in place.
    SendBatch();
    result_.reset();
    facts_.clear();
    targets_.clear();
    table_.clear();
    insertHead_.clear();
    row_.clear();
    posted_ = 0;
}

bool ProductionDataset::AtEnd() const {
    return !result_ || !result_->HasRow();
}

void ProductionDataset::Advance() {
    result_->Next();
    // Forgets the cells cached for the row just left, or RowValue would go on returning them. The
    // size stays at one slot a column.
    row_.assign(row_.size(), std::nullopt);
}

int ProductionDataset::CountRows() {
    // Posted rows are not in the stored result, so they are added: 3 rows read and 2 posted count
    // as 5. Rows taken by KeepPosted are not counted.
    const auto rows = static_cast<std::int64_t>(result_ ? result_->RowCount() : 0) + posted_;
    return static_cast<int>(rows);
}

// Converts a cell on first reading and caches it, which is why row_ is mutable. The reference
// holds until Advance or Release.
const Value& ProductionDataset::RowValue(int column) const {
    const auto i = static_cast<std::size_t>(column);
    if (!row_[i]) {
        const auto cell = result_->Cell(i);
        row_[i] = cell ? CellValue(facts_[i], targets_[i].kind, *cell) : Value{};
    }
    return *row_[i];
}

bool ProductionDataset::Accepts(Kind field, Kind column) const {
    return field == column;
}

void ProductionDataset::Insert(std::span<const Value> row) {
    if (table_.empty())
        return Dataset::Insert(row);
    // NaN and infinity have no SQL number to stand for them. The check comes before the row is
    // kept, queued or sent, so a refused row leaves nothing behind.
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto* number = std::get_if<double>(&row[i]);
        if (number != nullptr && !std::isfinite(*number)) {
            Fail("Field '" + Columns()[i].name + "' holds no finite number");
        }
    }
    if (kept_ != nullptr) {
        // Runs over the columns, not the row, so that each row adds the same number of values; a
        // row of 2 on 3 columns gets Value{} for the third.
        for (std::size_t i = 0; i < targets_.size(); ++i)
            kept_->push_back(WrittenValue(targets_[i], i < row.size() ? row[i] : Value{}));
        return;
    }
    if (Connection().InTransaction())
        Queue(row);
    else
        InsertAtOnce(row);
    ++posted_;
}

void ProductionDataset::InsertAtOnce(std::span<const Value> row) {
    MysqlSession& session = Connection().Session();
    InsertRow(statement_, insertHead_, targets_, row,
              [&](std::string& out, std::string_view text) { session.AppendEscaped(out, text); });
    session.Execute(statement_);
    const std::int64_t affected = session.AffectedRows();
    // The statement carries one row, so a count other than 1 is an error.
    if (affected != 1) {
        throw Error(std::to_string(affected) +
                    " record(s) updated. Only one record should have been updated.");
    }
}

void ProductionDataset::Queue(std::span<const Value> row) {
    ProductionConnection& connection = Connection();
    // Another dataset's held rows go first, so rows reach the server in the order posted.
    if (batchRows_ == 0)
        connection.Session();
    const std::size_t bytes = connection.BatchBytes();
    MysqlSession& session = connection.Link();
    // The row is built on its own first, because its size decides whether it still fits the batch.
    values_.clear();
    AppendValues(values_, targets_, row, [&](std::string& out, std::string_view text) {
        session.AppendEscaped(out, text);
    });
    // The 1 is the joining comma. With a bound of 1000, a statement of 900 and a row of 120 make
    // 1021, so the 900 go out first and the row starts a new batch.
    if (batchRows_ > 0 && statement_.size() + 1 + values_.size() > bytes)
        SendBatch();
    if (batchRows_ == 0) {
        statement_.assign(insertHead_);
    } else {
        statement_ += ',';
    }
    statement_ += values_;
    ++batchRows_;
    connection.Hold(*this);
    // A row that alone reaches the bound is sent here at once, as a batch of one.
    if (batchRows_ >= connection.batch_.rows || statement_.size() >= bytes)
        SendBatch();
}

void ProductionDataset::SendBatch() {
    if (batchRows_ == 0)
        return;
    const auto rows = static_cast<std::int64_t>(batchRows_);
    // Zeroed before anything can throw, so that a failed batch is not sent a second time by
    // Release.
    batchRows_ = 0;
    ProductionConnection& connection = Connection();
    connection.Sent(*this);
    MysqlSession& session = connection.Link();
    session.Execute(statement_);
    const std::int64_t affected = session.AffectedRows();
    if (affected != rows) {
        throw Error(std::to_string(affected) + " record(s) updated. Only " +
                    (rows == 1 ? std::string("one record") : std::to_string(rows) + " records") +
                    " should have been updated.");
    }
}

// Setting the count to 0 is what keeps SendBatch from sending; clearing the text keeps no row's
// data in the statement.
void ProductionDataset::DropBatch() {
    batchRows_ = 0;
    statement_.clear();
}

void ProductionDataset::OpenColumns() {
    columnsOnly_ = true;
    try {
        Open();
    } catch (...) {
        // Reset on failure too, or the next ordinary Open would get no rows.
        columnsOnly_ = false;
        throw;
    }
    columnsOnly_ = false;
}

void ProductionDataset::ExecSQL() {
    Close();
    MysqlSession& session = Connection().Session();
    if (SQL.Empty())
        throw Error("SQL Query is empty");
    // A statement that throws must not leave the count of the one before.
    rowsAffected_ = 0;
    session.Execute(SQL.Text());
    // A statement that returned rows must have them read before the next one.
    session.StoreResult();
    rowsAffected_ = session.AffectedRows();
}

}  // namespace zv
