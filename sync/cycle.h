#pragma once

#include <functional>

#include "sync/cycle_report.h"

namespace zv {

class CodePage;
struct CycleKeys;
class ErpConnection;
class InstanceLock;
class ProductionConnection;

// One synchronisation cycle: reads the pending order lines and headers from the ERP, brings
// the snapshot and the staging table in step with them and merges what production lacks into
// its tables, all of it one transaction on the production database. Whoever schedules it only
// runs it and shows what it returns.
class Cycle {
  public:
    // Told as the cycle goes: `writing` once it is about to write (the pause to the next cycle
    // should count from its end), `alive` after each row read, for a watchdog.
    struct Pace {
        std::function<void()> writing;
        std::function<void()> alive;
    };

    Cycle(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
          const CodePage& ansi);

    // Throws the failure that ended the cycle; what it wrote is rolled back then, and a
    // production link found gone is closed so that the next cycle opens it anew. A cycle that
    // a cluster rolled back because another synchroniser took the lease at the same moment
    // ends as standby instead.
    CycleReport Run(const Pace& pace = {});

    // The whole cycle inside its transaction, which it always rolls back: it takes no lock and
    // leaves the tables as they were, reporting what a cycle would have done. With `keys`, the
    // keys of the rows it wrote are written down there. Refuses to start on a table that cannot
    // roll back.
    CycleReport DryRun(const Pace& pace = {}, CycleKeys* keys = nullptr);

  private:
    struct Trial {
        CycleKeys* keys;
    };

    // `trial` is set for a dry run.
    CycleReport Perform(const Pace& pace, const Trial* trial);
    // Fills `report` as it goes, so that a cycle that ends early still tells what it read.
    void Steps(const Pace& pace, const Trial* trial, CycleReport& report);

    ErpConnection& erp_;
    ProductionConnection& production_;
    InstanceLock& lock_;
    const CodePage& ansi_;
};

}  // namespace zv
