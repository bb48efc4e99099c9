/*
 * Writes the difference between the wanted rows and those a table holds. SyncTable first looks at
 * the layout: a table it cannot match row by row is cleared and rewritten, and an empty one is
 * simply filled. Otherwise the stored rows stream into RowDifference, which then gives the keys to
 * delete and the rows to insert. If the server deletes another number of rows than expected, the
 * table is rewritten after all. Inserter builds the SQL of a row, while KeyLog notes its key for a
 * caller that asked.
 */
#include "sync/table_sync.h"

#include <ranges>
#include <string>
#include <vector>

#include "db/production/mysql_quoting.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/row_writer.h"
#include "platform/error.h"
#include "sync/key_deletes.h"
#include "sync/key_text.h"
#include "sync/merge_statements.h"
#include "sync/row_difference.h"
#include "sync/stored_rows.h"
#include "sync/table_layout.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

namespace {

// Writes wanted rows as INSERTs naming every column of the table in its order; a column the
// target does not name takes its default.
class Inserter {
  public:
    // Target and layout are held by reference and must outlive the inserter. The head of the
    // statement is built once, from the layout, and handed to the writer.
    Inserter(ProductionConnection& production, const TargetTable& target, const TableLayout& layout)
        : session_(production.Session()),
          target_(target),
          layout_(layout),
          writer_(production, Head(layout)) {}

    void Add(const WantedRows& wanted, std::size_t row) {
        values_.assign(1, '(');
        // Goes through the table's columns, not the target's, so that the values line up with the
        // names in Head; source leads from each to its wanted cell.
        for (std::size_t i = 0; i < layout_.source.size(); ++i) {
            if (i > 0)
                values_ += ", ";
            if (!layout_.source[i]) {
                values_ += "DEFAULT";
                continue;
            }
            const std::size_t column = *layout_.source[i];
            const std::string_view cell = wanted.Cell(row, column);
            // Numbers go in bare and dates between plain quotes, as their text is taken to need no
            // escaping. Any other kind goes through the session's quoting, since it may hold
            // quotes or backslashes.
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
                    session_.AppendQuoted(values_, cell);
                    break;
            }
        }
        values_ += ')';
        writer_.Add(values_);
    }

    long long Finish() {
        // Rows may still be waiting in the writer, so the count is complete only after the flush.
        writer_.Flush();
        return writer_.Written();
    }

  private:
    static std::string Head(const TableLayout& layout) {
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

    MysqlSession& session_;
    const TargetTable& target_;
    const TableLayout& layout_;
    RowWriter writer_;
    std::string values_;
};

// Writes down the keys of the rows a table loses and gains, when someone asks for them.
class KeyLog {
  public:
    KeyLog(const TargetTable& target, const std::vector<std::size_t>& key, TableKeys* keys)
        : keys_(keys), key_(key) {
        // Marks which key cells are text, in step with key_. For the snapshot, codemp and codser
        // are text, while codeje, codped and linped are numbers.
        for (const std::size_t column : key_) {
            const Kind kind = target.columns[column].targetKind;
            text_.push_back(kind != Kind::Integer && kind != Kind::Float);
        }
    }

    // `cells`: a stored key, in the order of the key columns.
    void Deleted(StoredRow cells) {
        if (!keys_)
            return;
        cells_.clear();
        for (std::size_t k = 0; k < key_.size(); ++k)
            cells_.push_back({cells[k], text_[k]});
        keys_->deleted.push_back(KeyText(cells_));
    }

    void Inserted(const WantedRows& wanted, std::size_t row) {
        if (!keys_)
            return;
        cells_.clear();
        // A wanted row holds all the target's columns, so the key cells are picked by their place;
        // Deleted gets the key cells alone and counts from 0.
        for (std::size_t k = 0; k < key_.size(); ++k)
            cells_.push_back({wanted.Cell(row, key_[k]), text_[k]});
        keys_->inserted.push_back(KeyText(cells_));
    }

  private:
    TableKeys* keys_;
    const std::vector<std::size_t>& key_;
    std::vector<bool> text_;
    std::vector<KeyCell> cells_;
};

// Inserts the wanted rows that `rows` lists; returns the rows the server took.
template <typename Rows>
long long Insert(ProductionConnection& production, const TargetTable& target,
                 const TableLayout& layout, const WantedRows& wanted, const Rows& rows,
                 KeyLog& log) {
    // Comes before the check of the table name, so a table that cannot be written raises no error
    // here when there is nothing to insert.
    if (rows.empty())
        return 0;
    if (layout.table.empty())
        throw Error(std::string(target.name) + ": Cannot modify a read-only dataset");
    Inserter inserter(production, target, layout);
    for (const std::size_t row : rows) {
        inserter.Add(wanted, row);
        // The key is noted when the row is handed to the writer, which may be before the server
        // has it; an exception later can leave keys in the log for rows that were not written.
        log.Inserted(wanted, row);
    }
    return inserter.Finish();
}

long long InsertAll(ProductionConnection& production, const TargetTable& target,
                    const TableLayout& layout, const WantedRows& wanted, KeyLog& log) {
    return Insert(production, target, layout, wanted,
                  std::views::iota(std::size_t{0}, wanted.Size()), log);
}

TableCounts Rewrite(ProductionConnection& production, const TargetTable& target,
                    const TableLayout& layout, const WantedRows& wanted, long long deletedBefore,
                    KeyLog& log) {
    TableCounts counts;
    counts.rewritten = true;
    // The clear must run before the inserts, or it would take the new rows too. deletedBefore
    // carries the rows that deletes by key had already removed, so that the total covers both.
    counts.deleted = deletedBefore + merge::Run(production.Session(), target.clear);
    counts.inserted = InsertAll(production, target, layout, wanted, log);
    return counts;
}

}  // namespace

TableCounts SyncTable(ProductionConnection& production, const TargetTable& target,
                      const WantedRows& wanted, TableKeys* keys) {
    const std::vector<std::size_t> key = KeyColumns(target);
    KeyLog log(target, key, keys);
    MysqlSession& session = production.Session();
    const TableLayout layout = OpenTable(session, target);
    // With a column the target does not name, a stored row could differ from a fresh one in a
    // value nobody compares, so matching is not tried.
    if (layout.table.empty() || !layout.everyColumnNamed)
        return Rewrite(production, target, layout, wanted, 0, log);
    // With nothing stored there is nothing to compare or delete; kept and deleted stay 0.
    if (!StoredRows::Any(session, layout.table)) {
        TableCounts counts;
        counts.inserted = InsertAll(production, target, layout, wanted, log);
        return counts;
    }

    std::vector<Kind> kinds;
    for (const ColumnMap& column : target.columns)
        kinds.push_back(column.targetKind);
    std::vector<KeyColumn> keyColumns;
    // The key counts target columns while layout.columns follows the table, so place translates
    // between them and gives the name as the table spells it.
    for (const std::size_t column : key)
        keyColumns.push_back({layout.columns[layout.place[column]], kinds[column]});
    RowDifference difference(wanted, kinds, key);
    {
        // The block ends the stream before the deletes start: nothing else may run on the session
        // while the stored rows are being read.
        StoredRows stored(session, layout.table, layout.columns, layout.place);
        while (stored.Next())
            difference.AddStored(stored.Row());
    }

    // Every delete goes before the first insert, so none can meet a row written this cycle.
    KeyDeletes deletes(production, layout.table, std::move(keyColumns));
    const long long deleteRows = difference.Deletes([&](StoredRow cells) {
        deletes.Add(cells);
        log.Deleted(cells);
    });
    // Sends the deletes still waiting; without it Deleted would fall short and force a needless
    // rewrite.
    deletes.Flush();
    // Another session changed the table meanwhile, or a key matched other than it read.
    if (deletes.Deleted() != deleteRows)
        return Rewrite(production, target, layout, wanted, deletes.Deleted(), log);

    TableCounts counts;
    counts.kept = difference.Kept();
    counts.deleted = deleteRows;
    counts.inserted = Insert(production, target, layout, wanted, difference.Inserts(), log);
    return counts;
}

std::array<Need, 3> SyncNeeds(const TargetTable& target) {
    // DELETE covers both the deletes by key and the clear, which is a delete without a condition.
    return {Need{"SELECT", target.table}, Need{"DELETE", target.table},
            Need{"INSERT", target.table}};
}

}  // namespace zv
