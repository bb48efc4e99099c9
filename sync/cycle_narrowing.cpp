#include "sync/cycle_stages.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/production/mysql_quoting.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/trial_transaction.h"
#include "platform/error.h"
#include "sync/held_back_memory.h"
#include "sync/held_rows.h"
#include "sync/key_deletes.h"
#include "sync/merge_statements.h"
#include "sync/refusal_text.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

// Narrowing a refusal down to the rows that cause it, by trials that always roll back, so that
// those rows are held back and the rest goes on.

namespace {

// The wanted columns that make the key a stage's insert can duplicate: an article's company and
// code for the article insert (stage 1), the target's own key for the rest.
std::vector<std::size_t> DuplicateColumns(int stage, const TargetTable& target) {
    std::vector<std::size_t> columns;
    for (std::size_t column = 0; column < target.columns.size(); ++column) {
        const std::string_view name = target.columns[column].target;
        if (stage == 1 ? (name == "ide" || name == "idart") : target.columns[column].key)
            columns.push_back(column);
    }
    return columns;
}

// The table a statement of the stage writes, as a held-back row names it.
std::string_view TableOf(int stage) {
    constexpr std::string_view tables[] = {"pedidospendientes", "articulos", "articulos",
                                           "pedidostmp",        "pedidos",   "lineaspedidos"};
    return tables[stage];
}

}  // namespace

void Cycle::Narrow(Stage at, const Error& refused, const CycleReport& read, HeldBackMemory& memory,
                   Pending& pending, const std::function<void()>& alive) {
    const bool onLines = at != Stage::Staging && at != Stage::Orders;
    const TargetTable& target = onLines ? kSnapshotTable : kStagingTable;
    const HeldRow::Unit unit = UnitOf(target);
    WantedRows& rows = onLines ? pending.lines : pending.headers;
    const std::size_t count = rows.Size();

    const bool sync = at == Stage::Snapshot || at == Stage::Staging;
    // The tables as they were before the failing stage; each trial then runs that stage alone,
    // without the rows `out` marks. A copy's are made again, once; a merge's are there.
    TrialTransaction before(production_);
    CycleReport report = read;
    if (at == Stage::Staging) {
        Stage stage = Stage::Snapshot;
        Write(nullptr, pending.lines, pending.headers, static_cast<Stage>(static_cast<int>(at) - 1),
              nullptr, report, stage);
    }
    std::string refusal;
    std::vector<char> out(count);
    // Rows found so far, left out of every trial.
    std::vector<char> found(count);
    const auto passes = [&]() {
        // A narrowing takes a while: the watchdog hears that it gets on.
        if (alive)
            alive();
        TrialTransaction trial(production_);
        try {
            if (sync) {
                WantedRows kept(rows.Width());
                for (std::size_t row = 0; row < count; ++row) {
                    if (!out[row])
                        kept.CopyRow(rows, row);
                }
                RunStage(at, onLines ? kept : pending.lines, onLines ? pending.headers : kept,
                         nullptr, report);
            } else {
                DeleteRows(target, rows, out);
                RunStage(at, pending.lines, pending.headers, nullptr, report);
            }
            return true;
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::BadData)
                throw;
            refusal = e.what();
            return false;
        }
    };
    // Leaves out the rows found and the candidates from the `first` on.
    const auto leaveOut = [&](const std::vector<std::size_t>& candidates, std::size_t first) {
        out = found;
        for (std::size_t i = first; i < candidates.size(); ++i)
            out[candidates[i]] = 1;
    };
    const auto passesWithout = [&](const std::vector<std::size_t>& guess) {
        leaveOut(guess, 0);
        return !guess.empty() && passes();
    };

    std::string failing = refused.what();
    for (;;) {
        std::vector<std::size_t> candidates;
        std::vector<std::size_t> retried;
        for (std::size_t row = 0; row < count; ++row) {
            if (found[row])
                continue;
            candidates.push_back(row);
            if (memory.Retried(unit, KeyOf(target, rows, row)))
                retried.push_back(row);
        }
        // First the rows the server's text names, then the rows held back before and tried
        // again, else all.
        std::vector<std::size_t> named;
        if (!sync) {
            TrialTransaction trial(production_);
            out = found;
            DeleteRows(target, rows, out);
            named = NamedRows(at, failing, target, rows, found);
        } else {
            named = NamedRows(at, failing, target, rows, found);
        }
        if (named.size() < candidates.size() && passesWithout(named)) {
            candidates = std::move(named);
        } else if (retried.size() < candidates.size() && passesWithout(retried)) {
            candidates = std::move(retried);
        } else if (!passesWithout(candidates)) {
            // Refused even with every row left out: not the data.
            throw refused;
        }

        // The shortest run of candidates that fails ends with a row that fails with those
        // before it: of two rows that fail only together, the later one.
        std::size_t passing = 0;
        std::size_t failingAt = candidates.size();
        std::string text = failing;
        while (failingAt - passing > 1) {
            const std::size_t middle = passing + (failingAt - passing) / 2;
            leaveOut(candidates, middle);
            if (passes()) {
                passing = middle;
            } else {
                failingAt = middle;
                text = refusal;
            }
        }
        const std::size_t culprit = candidates[failingAt - 1];
        // A duplicate that passes alone clashed with another row, which goes in first: the next
        // cycle may find the clash gone.
        bool besideAnother = false;
        if (text.find(kDuplicateEntry) != std::string::npos) {
            for (std::size_t row = 0; row < count; ++row)
                out[row] = row != culprit;
            besideAnother = passes();
        }
        HeldRow held{unit,
                     KeyOf(target, rows, culprit),
                     std::string(TableOf(static_cast<int>(at))),
                     text,
                     {}};
        memory.Hold(std::move(held), PrintOf(rows, culprit), besideAnother);
        found[culprit] = 1;
        // Another row refused at the same stage is looked for here, from its own text.
        out = found;
        if (passes())
            break;
        failing = refusal;
    }
    rows.KeepIf([&found](std::size_t row) { return !found[row]; });
}

std::vector<std::size_t> Cycle::NamedRows(Stage at, std::string_view text,
                                          const TargetTable& target, const WantedRows& rows,
                                          const std::vector<char>& found) {
    std::vector<std::size_t> named;
    const auto keyed = [&](const std::string& key) {
        for (std::size_t row = 0; row < rows.Size(); ++row) {
            if (!found[row] && KeyOf(target, rows, row) == key)
                named.push_back(row);
        }
    };
    // An insert from a select that refused its row N: the select's row N, read the same way.
    const std::optional<std::size_t> row = RowNumber(text);
    const std::string_view insert = at == Stage::Lines    ? merge::kLineInsert
                                    : at == Stage::Orders ? merge::kOrderInsert
                                                          : std::string_view();
    if (row && *row > 0 && !insert.empty()) {
        const std::string select = std::string(insert.substr(insert.find("SELECT"))) + " LIMIT " +
                                   std::to_string(*row - 1) + ",1";
        MysqlSession& session = production_.Session();
        session.Execute(select);
        if (const auto result = session.StoreResult(); result && result->HasRow()) {
            std::string key;
            for (std::size_t column = 0; column < target.columns.size(); ++column) {
                if (target.columns[column].key)
                    AddKeyCell(key, result->Cell(column).value_or(""));
            }
            keyed(key);
        }
    }
    // A duplicate key: the rows whose key column values, joined by '-' as the server writes
    // them, are the entry's.
    if (const std::optional<std::string> entry = DuplicateEntry(text)) {
        const std::vector<std::size_t> columns = DuplicateColumns(static_cast<int>(at), target);
        for (std::size_t r = 0; r < rows.Size(); ++r) {
            std::string joined;
            for (const std::size_t column : columns) {
                if (!joined.empty())
                    joined += '-';
                std::string_view cell = rows.Cell(r, column);
                while (!cell.empty() && cell.back() == ' ')
                    cell.remove_suffix(1);
                joined += cell;
            }
            if (!found[r] && !columns.empty() && joined == *entry)
                named.push_back(r);
        }
    }
    return named;
}

void Cycle::DeleteRows(const TargetTable& target, const WantedRows& rows,
                       const std::vector<char>& out) {
    std::vector<KeyColumn> key;
    std::vector<std::size_t> columns;
    for (std::size_t column = 0; column < target.columns.size(); ++column) {
        if (target.columns[column].key) {
            key.push_back(
                {std::string(target.columns[column].target), target.columns[column].targetKind});
            columns.push_back(column);
        }
    }
    KeyDeletes deletes(production_, QuoteIdentifier(target.table), std::move(key));
    std::vector<StoredCell> cells(columns.size());
    for (std::size_t row = 0; row < rows.Size(); ++row) {
        if (!out[row])
            continue;
        for (std::size_t k = 0; k < columns.size(); ++k)
            cells[k] = rows.Cell(row, columns[k]);
        deletes.Add(cells);
    }
    deletes.Flush();
}

}  // namespace zv
