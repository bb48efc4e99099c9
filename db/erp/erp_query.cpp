#include "db/erp/erp_query.h"

#include "db/erp/erp_column_kind.h"

namespace zv {

namespace {

// Runs statement work. On a failure the statement goes first, then the connection hears of
// it: a connection that is gone closes, and the next Open connects anew.
template <typename Work>
void OnConnection(ErpConnection& connection, std::optional<OdbcStatement>& statement, Work work) {
    try {
        work();
    } catch (const std::exception& e) {
        statement.reset();
        connection.StatementFailed(e);
        throw;
    }
}

}  // namespace

ErpQuery::ErpQuery(const DatasetDecl& decl, ErpConnection& connection, const CodePage& ansi)
    : Dataset(std::string(decl.name), decl.fields, &ansi), connection_(connection) {
    SQL.Add(decl.sql);
}

void ErpQuery::Run() {
    statement_.emplace(connection_.NewStatement());
    statement_->ExecDirect(SQL.Text());
}

std::vector<ColumnInfo> ErpQuery::Execute() {
    connection_.Connected(true);
    OnConnection(connection_, statement_, [this] {
        Run();
        result_ = DescribeResult(statement_->Get());
    });
    if (result_.empty())
        Fail("CommandText does not return a result set");
    std::vector<ColumnInfo> columns;
    kept_.clear();
    for (const auto& column : result_) {
        if (!column.kind)
            continue;
        columns.push_back({column.name, *column.kind});
        kept_.push_back(&column);
    }
    return columns;
}

void ErpQuery::Fetch() {
    // Only the columns the fields stand on are read; every one when no field is declared.
    std::vector<bool> wanted(kept_.size(), Fields().empty());
    for (const auto& field : Fields())
        wanted[static_cast<std::size_t>(field->Column())] = true;
    std::vector<FetchColumn> toRead;
    slots_.assign(kept_.size(), -1);
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (!wanted[i])
            continue;
        slots_[i] = static_cast<int>(toRead.size());
        toRead.push_back({kept_[i]->number, Columns()[i].kind, kept_[i]->size});
    }
    // Read in blocks; a driver that delivers a text longer than it said gets the query run
    // once more and read row by row.
    OnConnection(connection_, statement_, [&] {
        if (!rows_.ReadBlocks(statement_->Get(), toRead)) {
            Run();
            rows_.ReadByRow(statement_->Get(), toRead);
        }
    });
    statement_.reset();
    row_ = 0;
}

void ErpQuery::Release() {
    statement_.reset();
    rows_.Clear();
    slots_.clear();
    kept_.clear();
    result_.clear();
    row_ = 0;
}

const Value& ErpQuery::RowValue(int column) const {
    static const Value null;
    const int slot = slots_[static_cast<std::size_t>(column)];
    return slot < 0 ? null : rows_.At(row_, static_cast<std::size_t>(slot));
}

bool ErpQuery::Accepts(Kind field, Kind column) const {
    return ErpAccepts(field, column);
}

}  // namespace zv
