#include "db/erp/erp_query.h"

#include <algorithm>

#include "db/erp/erp_column_kind.h"

namespace zv {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

ErpQuery::ErpQuery(const DatasetDecl& decl, ErpConnection& connection, const CodePage& ansi)
    : Dataset(std::string(decl.name), decl.fields, &ansi), connection_(connection) {
    SQL.Add(decl.sql);
}

std::vector<ColumnInfo> ErpQuery::Execute() {
    connection_.Connected(true);
    const std::string sql = SQL.Text();
    std::vector<ColumnInfo> columns;
    // Read in blocks; a driver that delivers a text longer than it said gets the query run
    // once more and read row by row.
    for (const bool inBlocks : {true, false}) {
        OdbcStatement statement = connection_.NewStatement();
        statement.ExecDirect(sql);
        const std::vector<ResultColumn> result = DescribeResult(statement.Get());
        if (result.empty())
            Fail("CommandText does not return a result set");

        columns.clear();
        for (const auto& column : result) {
            if (column.kind)
                columns.push_back({column.name, *column.kind});
        }
        const auto toRead = ColumnsToRead(result, columns);
        if (!toRead)
            return columns;  // binding the fields reports what is wrong
        if (inBlocks) {
            if (rows_.ReadBlocks(statement.Get(), *toRead))
                break;
        } else {
            rows_.ReadByRow(statement.Get(), *toRead);
        }
    }
    row_ = 0;
    return columns;
}

std::optional<std::vector<FetchColumn>> ErpQuery::ColumnsToRead(
    const std::vector<ResultColumn>& result, const std::vector<ColumnInfo>& columns) {
    // Result columns that have a kind, in the order of `columns`.
    std::vector<const ResultColumn*> kept;
    for (const auto& column : result) {
        if (column.kind)
            kept.push_back(&column);
    }
    std::vector<bool> wanted(columns.size(), Fields().empty());
    for (const auto& field : Fields()) {
        const auto found = std::ranges::find_if(
            columns, [&](const ColumnInfo& c) { return SameName(c.name, field->FieldName()); });
        if (found == columns.end() || !Accepts(field->DataType(), found->kind))
            return std::nullopt;
        wanted[static_cast<std::size_t>(found - columns.begin())] = true;
    }
    std::vector<FetchColumn> toRead;
    slots_.assign(columns.size(), -1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!wanted[i])
            continue;
        slots_[i] = static_cast<int>(toRead.size());
        toRead.push_back({kept[i]->number, columns[i].kind, kept[i]->size});
    }
    return toRead;
}

void ErpQuery::Release() {
    rows_.Clear();
    slots_.clear();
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
