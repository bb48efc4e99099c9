#include "sync/table_sync.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/row_writer.h"
#include "db/production/sql_literal.h"
#include "db/production/table_columns.h"
#include "db/text.h"
#include "platform/error.h"
#include "sync/key_deletes.h"
#include "sync/merge_statements.h"
#include "sync/row_difference.h"
#include "sync/stored_rows.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

namespace {

// The target's columns found in the table as it is.
struct Layout {
    std::string table;                 // quoted; empty when not one table's columns
    std::vector<std::string> columns;  // the table's, in its order
    std::vector<std::size_t> place;    // of each target column: its place in the table
    std::vector<std::optional<std::size_t>> source;  // of each table column: its target column
    bool everyColumnNamed = true;
};

Layout OpenTable(MysqlSession& session, const TargetTable& target) {
    const TableColumns described = DescribeTable(session, target.select);
    const auto fail = [&](const std::string& message) {
        throw Error(std::string(target.name) + ": " + message);
    };
    Layout layout;
    layout.table = described.table;
    layout.source.assign(described.columns.size(), std::nullopt);
    for (const TableColumn& column : described.columns)
        layout.columns.push_back(column.name);
    for (std::size_t i = 0; i < target.columns.size(); ++i) {
        const ColumnMap& map = target.columns[i];
        const auto found = std::ranges::find_if(
            described.columns, [&](const TableColumn& c) { return SameName(c.name, map.target); });
        if (found == described.columns.end())
            fail("Field '" + std::string(map.target) + "' not found");
        if (found->kind != map.targetKind) {
            fail("Type mismatch for field '" + std::string(map.target) +
                 "', expecting: " + std::string(KindName(map.targetKind)) +
                 " actual: " + std::string(KindName(found->kind)));
        }
        const auto at = static_cast<std::size_t>(found - described.columns.begin());
        layout.place.push_back(at);
        layout.source[at] = i;
    }
    layout.everyColumnNamed = std::ranges::all_of(
        layout.source, [](const std::optional<std::size_t>& s) { return s.has_value(); });
    return layout;
}

// Writes wanted rows as INSERTs naming every column of the table in its order; a column the
// target does not name takes its default.
class Inserter {
  public:
    Inserter(ProductionConnection& production, const TargetTable& target, const Layout& layout)
        : production_(production),
          target_(target),
          layout_(layout),
          writer_(production, Head(layout)) {}

    void Add(const WantedRows& wanted, std::size_t row) {
        MysqlSession& session = production_.Session();
        values_.assign(1, '(');
        for (std::size_t i = 0; i < layout_.source.size(); ++i) {
            if (i > 0)
                values_ += ", ";
            if (!layout_.source[i]) {
                values_ += "DEFAULT";
                continue;
            }
            const std::size_t column = *layout_.source[i];
            const std::string_view cell = wanted.Cell(row, column);
            switch (target_.columns[column].targetKind) {
                case Kind::Integer:
                case Kind::Float:
                    values_ += cell;
                    break;
                case Kind::Date:
                    values_ += '\'';
                    values_ += cell;
                    values_ += '\'';
                    break;
                default:
                    session.AppendQuoted(values_, cell);
                    break;
            }
        }
        values_ += ')';
        writer_.Add(values_);
    }

    long long Finish() {
        writer_.Flush();
        return writer_.Written();
    }

  private:
    static std::string Head(const Layout& layout) {
        std::string head = "INSERT INTO ";
        head += layout.table;
        head += " (";
        for (std::size_t i = 0; i < layout.columns.size(); ++i) {
            if (i > 0)
                head += ", ";
            head += QuoteIdentifier(layout.columns[i]);
        }
        head += ") VALUES ";
        return head;
    }

    ProductionConnection& production_;
    const TargetTable& target_;
    const Layout& layout_;
    RowWriter writer_;
    std::string values_;
};

long long InsertAll(ProductionConnection& production, const TargetTable& target,
                    const Layout& layout, const WantedRows& wanted) {
    if (wanted.Size() == 0)
        return 0;
    if (layout.table.empty())
        throw Error(std::string(target.name) + ": Cannot modify a read-only dataset");
    Inserter inserter(production, target, layout);
    for (std::size_t row = 0; row < wanted.Size(); ++row)
        inserter.Add(wanted, row);
    return inserter.Finish();
}

TableCounts Rewrite(ProductionConnection& production, const TargetTable& target,
                    const Layout& layout, const WantedRows& wanted, long long deletedBefore) {
    TableCounts counts;
    counts.rewritten = true;
    counts.deleted = deletedBefore + merge::Run(production.Session(), target.clear);
    counts.inserted = InsertAll(production, target, layout, wanted);
    return counts;
}

}  // namespace

TableCounts SyncTable(ProductionConnection& production, const TargetTable& target,
                      const WantedRows& wanted) {
    MysqlSession& session = production.Session();
    const Layout layout = OpenTable(session, target);
    if (layout.table.empty() || !layout.everyColumnNamed)
        return Rewrite(production, target, layout, wanted, 0);
    if (!StoredRows::Any(session, layout.table)) {
        TableCounts counts;
        counts.inserted = InsertAll(production, target, layout, wanted);
        return counts;
    }

    std::vector<Kind> kinds;
    std::vector<std::size_t> key;
    std::vector<KeyColumn> keyColumns;
    for (std::size_t i = 0; i < target.columns.size(); ++i) {
        kinds.push_back(target.columns[i].targetKind);
        if (target.columns[i].key) {
            key.push_back(i);
            keyColumns.push_back({layout.columns[layout.place[i]], target.columns[i].targetKind});
        }
    }
    RowDifference difference(wanted, kinds, key);
    {
        StoredRows stored(session, layout.table, layout.columns, layout.place);
        while (stored.Next())
            difference.AddStored(stored.Row());
    }

    // Every delete goes before the first insert, so none can meet a row written this cycle.
    KeyDeletes deletes(production, layout.table, std::move(keyColumns));
    const long long deleteRows = difference.Deletes([&](StoredRow cells) { deletes.Add(cells); });
    deletes.Flush();
    // Another session changed the table meanwhile, or a key matched other than it read.
    if (deletes.Deleted() != deleteRows)
        return Rewrite(production, target, layout, wanted, deletes.Deleted());

    TableCounts counts;
    counts.kept = difference.Kept();
    counts.deleted = deleteRows;
    const auto inserts = difference.Inserts();
    if (!inserts.empty()) {
        Inserter inserter(production, target, layout);
        for (std::uint32_t row : inserts)
            inserter.Add(wanted, row);
        counts.inserted = inserter.Finish();
    }
    return counts;
}

}  // namespace zv
