#include "sync/cycle.h"

#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "db/erp/erp_reader.h"
#include "db/production/instance_lock.h"
#include "db/production/mysql_quoting.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "db/production/production_transaction.h"
#include "db/production/sql_literal.h"
#include "db/production/trial_transaction.h"
#include "db/text.h"
#include "sync/cell_match.h"
#include "sync/cycle_keys.h"
#include "sync/key_deletes.h"
#include "sync/merge_preview.h"
#include "sync/merge_statements.h"
#include "sync/row_maker.h"
#include "sync/table_sync.h"
#include "sync/target_table.h"
#include "sync/transactional_tables.h"
#include "sync/wanted_rows.h"

namespace zv {

// The production statements of a cycle, in their order; a refusal is narrowed down at the one
// that failed.
enum class Cycle::Stage { Snapshot, Articles, Descriptions, Staging, Orders, Lines };

struct Cycle::Pending {
    WantedRows lines{kSnapshotTable.columns.size()};
    WantedRows headers{kStagingTable.columns.size()};
};

namespace {

using Clock = std::chrono::steady_clock;

// The cycle's writes start here; an attempt that production refuses for a row's content is
// rolled back to it, the row found and left out, and the writes tried again.

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

LeaseState From(const InstanceLock::State& state) {
    return state.held ? LeaseState{LeaseState::Holder::Us, {}}
                      : LeaseState{LeaseState::Holder::Other, state.holder};
}

HeldRow::Unit UnitOf(const TargetTable& target) {
    return &target == &kSnapshotTable ? HeldRow::Unit::Line : HeldRow::Unit::Header;
}

// One cell of a key as an operator reads it: a fixed-width ERP text without its padding.
void AddKeyCell(std::string& key, std::string_view cell) {
    if (!key.empty())
        key += '/';
    while (!cell.empty() && cell.back() == ' ')
        cell.remove_suffix(1);
    key += cell;
}

// "E1/A/2026/1004/3": the key cells of a wanted row, into `key`.
void KeyInto(std::string& key, const TargetTable& target, const WantedRows& rows, std::size_t row) {
    key.clear();
    for (std::size_t column = 0; column < target.columns.size(); ++column) {
        if (target.columns[column].key)
            AddKeyCell(key, rows.Cell(row, column));
    }
}

std::string KeyOf(const TargetTable& target, const WantedRows& rows, std::size_t row) {
    std::string key;
    KeyInto(key, target, rows, row);
    return key;
}

RowPrint PrintOf(const WantedRows& rows, std::size_t row) {
    RowHasher hasher;
    for (std::size_t column = 0; column < rows.Width(); ++column)
        hasher.Add(rows.Cell(row, column));
    return hasher.Value();
}

// A value as read from the ERP, for a row the rules refuse: its text, or its number.
std::string RawText(const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return Utf8FromUtf16(*text);
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return std::to_string(*whole);
    if (const auto* number = std::get_if<double>(&value)) {
        if (std::isnan(*number))
            return "nan";
        if (std::isinf(*number))
            return *number < 0 ? "-inf" : "inf";
        if (std::trunc(*number) == *number && std::fabs(*number) < 1e18)
            return std::to_string(static_cast<long long>(*number));
        return FloatLiteral(*number);
    }
    return {};
}

HeldRow RefusedWhenRead(const TargetTable& target, std::span<const Value> values,
                        const Error& error, RowPrint& print) {
    HeldRow row{UnitOf(target), {}, std::string(target.erpName), error.what(), {}};
    RowHasher hasher;
    for (std::size_t column = 0; column < target.columns.size(); ++column) {
        const std::string text = RawText(values[column]);
        hasher.Add(text);
        if (target.columns[column].key)
            AddKeyCell(row.key, text);
    }
    print = hasher.Value();
    return row;
}

// Reads the target's ERP query into `rows`: a row the rules refuse is held back as it is read,
// and one held back unchanged is left out.
std::size_t ReadHolding(ErpConnection& erp, const TargetTable& target, const CodePage& ansi,
                        WantedRows& rows, const std::function<void()>& alive,
                        HeldBackMemory& memory) {
    const auto refused = [&](std::span<const Value> values, const Error& error) {
        RowPrint print = 0;
        HeldRow row = RefusedWhenRead(target, values, error, print);
        memory.Hold(std::move(row), print);
    };
    const std::size_t read = ReadWanted(erp, target, ansi, rows, alive, refused);
    const HeldRow::Unit unit = UnitOf(target);
    if (!memory.Empty(unit)) {
        std::string key;
        rows.KeepIf([&](std::size_t row) {
            KeyInto(key, target, rows, row);
            return !memory.Held(unit, key) || !memory.Skip(unit, key, PrintOf(rows, row));
        });
    }
    return read;
}

constexpr std::string_view kDuplicate = "Duplicate entry '";

// N of a server's "... at row N".
std::optional<std::size_t> RowNumber(std::string_view text) {
    constexpr std::string_view kAtRow = " at row ";
    const std::size_t at = text.rfind(kAtRow);
    if (at == std::string_view::npos)
        return std::nullopt;
    return ParseNumber<std::size_t>(text.substr(at + kAtRow.size()));
}

// The entry of a server's "Duplicate entry '...' for key '...'".
std::optional<std::string> DuplicateEntry(std::string_view text) {
    const std::size_t begin = text.find(kDuplicate);
    if (begin == std::string_view::npos)
        return std::nullopt;
    const std::size_t from = begin + kDuplicate.size();
    const std::size_t end = text.rfind("' for key");
    if (end == std::string_view::npos || end < from)
        return std::nullopt;
    return std::string(text.substr(from, end - from));
}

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

Cycle::Cycle(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
             const CodePage& ansi)
    : erp_(erp), production_(production), lock_(lock), ansi_(ansi) {}

CycleOutcome Cycle::Run(const Progress& progress) {
    return Run(progress, std::chrono::system_clock::now());
}

CycleOutcome Cycle::Run(const Progress& progress, Time now) {
    const auto start = Clock::now();
    CycleOutcome outcome;
    held_.Begin(now);
    bool done = false;
    try {
        Pending pending;
        if (!Read(progress, held_, pending, outcome.report)) {
            done = true;
        } else {
            if (progress.step)
                progress.step(CycleStep::Locking);
            // One synchroniser at a time writes to a production database; any other stands by.
            const InstanceLock::State lock = lock_.Try();
            outcome.report.node = production_.Node();
            outcome.cluster = production_.Cluster();
            outcome.lease = From(lock);
            if (lock.held) {
                // Other sessions see the previous cycle's tables until the commit; a failure on
                // the way rolls every write of this cycle back. Trials run inside it, and so
                // inside the lease.
                ProductionTransaction transaction(production_);
                outcome.lease = From(lock_.Claim());
                if (outcome.lease.holder != LeaseState::Holder::Other) {
                    WriteHolding(progress, held_, pending, nullptr, outcome.report);
                    if (progress.step)
                        progress.step(CycleStep::Committing);
                    lock_.Renew();
                    transaction.Commit();
                    done = true;
                }
            }
        }
    } catch (const Error& e) {
        outcome.failure = CycleOutcome::Failure{e.what(), e.kind()};
        // Rolled back already. Whether another synchroniser took the lease meanwhile decides
        // between a race lost and a conflict to try again; when that cannot be asked, it stays
        // unknown.
        if (e.kind() == Error::Kind::Conflict && outcome.cluster) {
            try {
                outcome.lease = From(lock_.Recheck());
            } catch (const Error&) {
                outcome.lease = {};
            }
        }
    } catch (const std::exception& e) {
        outcome.failure = CycleOutcome::Failure{e.what(), Error::Kind::Failed};
    }
    outcome.heldBack = done ? held_.Commit() : held_.Abandon();
    outcome.report.duration = Since(start);
    return outcome;
}

CycleReport Cycle::DryRun(const Progress& progress, CycleKeys* keys, HeldBack* held) {
    const auto start = Clock::now();
    // What is held back changes only by a cycle that commits.
    HeldBackMemory memory = held_;
    memory.Begin(std::chrono::system_clock::now());
    CycleReport report;
    Pending pending;
    if (Read(progress, memory, pending, report)) {
        if (progress.step)
            progress.step(CycleStep::Locking);
        // A dry run takes no lock, so it must be able to take back all it writes.
        RequireTransactions(production_.Session());
        report.node = production_.Node();
        TrialTransaction trial(production_);
        WriteHolding(progress, memory, pending, keys, report);
    }
    if (held)
        *held = memory.Commit();
    report.duration = Since(start);
    return report;
}

bool Cycle::Read(const Progress& progress, HeldBackMemory& memory, Pending& pending,
                 CycleReport& report) {
    // Both reads come before the production transaction, so that its locks are held only while
    // production statements run, never while the ERP answers.
    if (progress.step)
        progress.step(CycleStep::ReadingLines);
    report.lines = static_cast<int>(
        ReadHolding(erp_, kSnapshotTable, ansi_, pending.lines, progress.alive, memory));
    if (report.lines <= 0)
        return false;
    if (progress.step)
        progress.step(CycleStep::ReadingHeaders);
    report.headers = static_cast<int>(
        ReadHolding(erp_, kStagingTable, ansi_, pending.headers, progress.alive, memory));
    return true;
}

void Cycle::WriteHolding(const Progress& progress, HeldBackMemory& memory, Pending& pending,
                         CycleKeys* keys, CycleReport& report) {
    MysqlSession& session = production_.Session();
    session.Execute(merge::kWritesStart);
    const CycleReport read = report;
    for (;;) {
        report = read;
        if (keys)
            *keys = {};
        Stage at = Stage::Snapshot;
        try {
            Write(&progress, pending.lines, pending.headers, Stage::Lines, keys, report, at);
            return;
        } catch (const Error& e) {
            if (e.kind() != Error::Kind::BadData)
                throw;
            const Error refused = e;
            // A merge is one statement, which the server took back alone: the tables stand as
            // the stages before it left them, where its trials start. A copy may have written
            // part of its rows: its trials start from before it.
            const bool oneStatement = at != Stage::Snapshot && at != Stage::Staging;
            if (!oneStatement)
                session.Execute(merge::kBackToWritesStart);
            Narrow(at, refused, read, memory, pending, progress.alive);
            if (oneStatement)
                session.Execute(merge::kBackToWritesStart);
        }
    }
}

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
        if (text.find(kDuplicate) != std::string::npos) {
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

void Cycle::Write(const Progress* progress, const WantedRows& lines, const WantedRows& headers,
                  Stage last, CycleKeys* keys, CycleReport& report, Stage& at) {
    const auto step = [&](CycleStep s) {
        if (progress && progress->step)
            progress->step(s);
    };
    for (int stage = 0; stage <= static_cast<int>(last); ++stage) {
        at = static_cast<Stage>(stage);
        if (at == Stage::Snapshot)
            step(CycleStep::Snapshot);
        else if (at == Stage::Staging)
            step(CycleStep::Staging);
        else if (at == Stage::Orders)
            step(CycleStep::Merging);
        RunStage(at, lines, headers, keys, report);
    }
}

void Cycle::RunStage(Stage stage, const WantedRows& lines, const WantedRows& headers,
                     CycleKeys* keys, CycleReport& report) {
    MysqlSession& session = production_.Session();
    // The snapshot and the staging table change only where the ERP changed.
    switch (stage) {
        case Stage::Snapshot:
            report.snapshot =
                SyncTable(production_, kSnapshotTable, lines, keys ? &keys->snapshot : nullptr);
            if (keys)
                merge::ListSnapshotMerges(session, *keys);
            return;
        case Stage::Articles:
            if (merge::Ask(session, merge::kNewArticleQuery))
                report.articles = merge::Run(session, merge::kArticleInsert);
            return;
        case Stage::Descriptions:
            report.descriptions = merge::Run(session, merge::kArticleDescriptionUpdate);
            return;
        case Stage::Staging:
            if (report.headers > 0)
                report.staging =
                    SyncTable(production_, kStagingTable, headers, keys ? &keys->staging : nullptr);
            if (keys)
                merge::ListStagingMerges(session, *keys);
            return;
        case Stage::Orders:
            if (merge::Ask(session, merge::kNewOrderQuery))
                report.orders = merge::Run(session, merge::kOrderInsert);
            return;
        case Stage::Lines:
            if (merge::Ask(session, merge::kSnapshotQuery))
                report.orderLines = merge::Run(session, merge::kLineInsert);
            return;
    }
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
