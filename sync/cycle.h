#pragma once

#include <functional>

#include "sync/cycle_outcome.h"
#include "sync/cycle_step.h"

namespace zv {

class CodePage;
struct CycleKeys;
class ErpConnection;
class InstanceLock;
class ProductionConnection;

// One synchronisation cycle: reads the pending order lines and headers from the ERP, then
// brings the snapshot and the staging table in step with them and merges what production lacks
// into its tables, all of it one transaction on the production database. Whoever schedules it
// only runs it and acts on what it returns.
class Cycle {
  public:
    // Told as the cycle goes: each step as it starts, and `alive` after each row read, for a
    // watchdog. Called on the thread that runs the cycle.
    struct Progress {
        std::function<void(CycleStep)> step;
        std::function<void()> alive;
    };

    Cycle(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
          const CodePage& ansi);

    // Never throws a failure of its own: the outcome says how the cycle ended and what it
    // learned. What a failed cycle wrote is rolled back.
    CycleOutcome Run(const Progress& progress = {});

    // The whole cycle inside its transaction, which it always rolls back: it takes no lock and
    // leaves the tables as they were, reporting what a cycle would have done. With `keys`, the
    // keys of the rows it wrote are written down there. Refuses to start on a table that cannot
    // roll back. Throws what ended it.
    CycleReport DryRun(const Progress& progress = {}, CycleKeys* keys = nullptr);

  private:
    struct Trial {
        CycleKeys* keys;
    };

    // Fills `outcome` as it goes, so that a cycle that ends early still tells what it learned;
    // throws what ends it. `trial` is set for a dry run.
    void Steps(const Progress& progress, const Trial* trial, CycleOutcome& outcome);

    ErpConnection& erp_;
    ProductionConnection& production_;
    InstanceLock& lock_;
    const CodePage& ansi_;
};

}  // namespace zv
