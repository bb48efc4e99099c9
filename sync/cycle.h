#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "sync/cycle_outcome.h"
#include "sync/cycle_step.h"
#include "sync/held_back_memory.h"

namespace zv {

class CodePage;
struct CycleKeys;
class ErpConnection;
class InstanceLock;
class ProductionConnection;
class WantedRows;
struct TargetTable;

// One synchronisation cycle: reads the pending order lines and headers from the ERP, then
// brings the snapshot and the staging table in step with them and merges what production lacks
// into its tables, all of it one transaction on the production database. A line or a header
// that the value rules or the production database refuse is held back, and the rest goes on;
// what is held back is kept from one cycle to the next in this object. Whoever schedules it
// only runs it and acts on what it returns.
class Cycle {
  public:
    // Told as the cycle goes: each step as it starts, and `alive` after each row read, for a
    // watchdog. Called on the thread that runs the cycle.
    struct Progress {
        std::function<void(CycleStep)> step;
        std::function<void()> alive;
    };
    using Time = HeldBackMemory::Time;

    Cycle(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
          const CodePage& ansi);

    // Never throws a failure of its own: the outcome says how the cycle ended and what it
    // learned. What a failed cycle wrote is rolled back. `now` dates what is held back.
    CycleOutcome Run(const Progress& progress = {});
    CycleOutcome Run(const Progress& progress, Time now);

    // The whole cycle inside a trial transaction, which always rolls back: it takes no lock and
    // leaves the tables and what this object holds back as they were, reporting what a cycle
    // would have done. With `keys`, the keys of the rows it wrote are written down there; with
    // `held`, what it would hold back. Refuses to start on a table that cannot roll back. Throws
    // what ended it.
    CycleReport DryRun(const Progress& progress = {}, CycleKeys* keys = nullptr,
                       HeldBack* held = nullptr);

  private:
    struct Pending;
    enum class Stage;

    // Reads both ERP queries, leaving out what `memory` holds back; false when no line is
    // pending.
    bool Read(const Progress& progress, HeldBackMemory& memory, Pending& pending,
              CycleReport& report);
    // Writes `pending` inside the open transaction, holding back what production refuses for
    // a row's content; throws what ends it.
    void WriteHolding(const Progress& progress, HeldBackMemory& memory, Pending& pending,
                      CycleKeys* keys, CycleReport& report);
    // Finds, by trials, the rows that make the statements up to `at` fail for their content,
    // holds them back and leaves them out of `pending`; throws `refused` when the statements
    // fail even with every row left out. `alive` is told of each trial.
    void Narrow(Stage at, const Error& refused, const CycleReport& read, HeldBackMemory& memory,
                Pending& pending, const std::function<void()>& alive);
    // The production statements of a cycle in their order, up to and with `last`; `at` is the
    // stage running when one throws.
    void Write(const Progress* progress, const WantedRows& lines, const WantedRows& headers,
               Stage last, CycleKeys* keys, CycleReport& report, Stage& at);

    // One stage of Write.
    void RunStage(Stage stage, const WantedRows& lines, const WantedRows& headers, CycleKeys* keys,
                  CycleReport& report);
    // Deletes from the target's table the rows of `rows` that `out` marks.
    void DeleteRows(const TargetTable& target, const WantedRows& rows,
                    const std::vector<char>& out);
    // The rows not `found` that the server's text of a refusal at `at` names: row N of an
    // insert from a select, or the entry of a duplicate key. Runs where the stage failed.
    std::vector<std::size_t> NamedRows(Stage at, std::string_view text, const TargetTable& target,
                                       const WantedRows& rows, const std::vector<char>& found);

    ErpConnection& erp_;
    ProductionConnection& production_;
    InstanceLock& lock_;
    const CodePage& ansi_;
    HeldBackMemory held_;
};

}  // namespace zv
