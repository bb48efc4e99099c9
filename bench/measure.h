#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/floor_cycle.h"

namespace zv::bench {

struct BenchSetup;
class MysqlLink;
class OdbcLink;

// The links a measurement works through besides the floor's own: `admin` resets tables and
// switches the server's log, `erp` loads the order book; on a cluster `nodes` reach the nodes
// besides admin's, which apply what the measured cycles commit.
struct Links {
    MysqlLink& admin;
    OdbcLink& erp;
    std::vector<MysqlLink*> nodes = {};
};

// Runs the program for one cycle and the floor cycle on a small order book with the server's
// general log on, and throws unless both sent byte-identical statements. Returns how many.
std::size_t CheckSameStatements(const BenchSetup& setup, Links links, int lines);

struct Speed {
    int lines = 0;
    CycleCounts cycle;           // best of the repeats
    CycleCounts floor;           // best of the repeats
    std::vector<double> ratios;  // of each cycle to the floor run right after it
    CycleCounts rowFloor;        // best of two, one INSERT a row
    long long statements = 0;    // what the program sent to the production server in its run
};

// One cycle of the program and one of the floor on `lines` pending lines, each from empty
// production tables, in turn: `repeat` times, and more while they took under twenty seconds
// together; the best of each, and the ratio of each pair. The row-at-a-time floor runs twice
// beside them.
// `each`, when set, sees every measurement.
Speed MeasureSpeed(
    const BenchSetup& setup, Links links, int lines, int repeat,
    const std::function<void(const CycleCounts& cycle, const CycleCounts& floor)>& each = {});

// What the production server did for one cycle, from its status counters.
struct ServerWrites {
    long long redoBytes = 0;  // Innodb_os_log_written
    long long handlerWrite = 0;
    long long handlerDelete = 0;
    long long handlerUpdate = 0;    // rows handed to an update, also those found unchanged
    long long handlerTmpWrite = 0;  // rows of temporary tables, apart from the three above
};

struct SteadyCycle {
    CycleCounts counts;  // the fastest run
    ServerWrites writes;
};

struct Steady {
    int changed = 0;        // ERP lines changed before the last cycle
    SteadyCycle first;      // from empty tables: every row written
    SteadyCycle unchanged;  // right after, the ERP as it was
    SteadyCycle after;      // after `changed` lines changed in the ERP
    // The floor's batched cycle from empty tables, and its cycle that finds every row in place:
    // the same ERP reads and production statements as the program's unchanged cycle (reading
    // both tables back, the merges), no writes, and nothing done to a row but fetching it.
    CycleCounts firstFloor;
    CycleCounts unchangedFloor;
    // Of each unchanged cycle of the program to the floor's unchanged cycle run right after it.
    std::vector<double> unchangedRatios;
    // The second cycle of a program left running on the unchanged tables, and its CPU time.
    CycleCounts running;
    std::chrono::microseconds runningCpu{0};
};

// The steady state on `lines` pending lines, in `repeat` rounds: a first cycle from empty
// production tables, unchanged cycles each with the floor's unchanged cycle right after it (at
// least kLeastUnchangedPairs pairs in all, spread evenly over the rounds), and a cycle after
// ten lines changed (served, a new quantity, a renamed customer, new), each with the server's
// writes; the floor's batched first cycle beside the first. Fastest time of each kind; the
// server writes out its dirty pages before each cycle, as it does between two cycles of a
// running program. The first round also runs the program for three cycles on the unchanged
// tables and samples its CPU time over the second.
constexpr int kLeastUnchangedPairs = 15;
Steady MeasureSteady(const BenchSetup& setup, Links links, int lines, int repeat,
                     const std::function<void(const CycleCounts& cycle, const CycleCounts& floor)>&
                         eachUnchanged = {});

struct Memory {
    long earlyKiB = 0;  // resident after cycle `early`
    long lateKiB = 0;   // resident after cycle `late`
};

// The program's resident memory after cycle `early` and after cycle `late`, running cycles 1 ms
// apart on `lines` pending lines.
Memory MeasureMemory(const BenchSetup& setup, Links links, int lines, int early, int late);

// The program's peak resident memory (VmHWM), each in a process of its own, read after its
// first cycle while it waits 2 s for the next. The ERP stand-in's driver reads in chunks, as a
// site's does; the unchanged cycle is measured once more with the driver's default as well.
struct Peaks {
    long idleKiB = 0;  // the ERP with no pending line: the process's own size
    // The same for the program without the window (headless/zovudevoziz beside the program);
    // -1 when there is none.
    long idleHeadlessKiB = -1;
    // The proportional set size (Pss) of the same two, at the same moment.
    long idlePssKiB = 0;
    long idleHeadlessPssKiB = -1;
    // The floor of that: a process holding the same two links and nothing else (FloorPssKiB).
    long idleFloorPssKiB = -1;
    long firstKiB = 0;      // a first cycle of `lines` pending lines from empty tables
    long unchangedKiB = 0;  // an unchanged cycle after it, in a fresh process
    // The same cycle with psqlODBC's default, which holds a whole result in the driver.
    long unchangedFullResultsKiB = 0;
    // That process's second cycle, unchanged as well, and its CPU time.
    CycleCounts running;
    std::chrono::microseconds runningCpu{0};
};

Peaks MeasurePeaks(const BenchSetup& setup, Links links, int lines);

// One line production refuses among `lines` pending ones: a site whose `table`.cantidad is
// DECIMAL(7,2) (lineaspedidos: refused by the last statement of a cycle, which names the row;
// pedidospendientes: by the first, whose row the server's text does not point to), and one
// quantity that does not fit. In `repeat` rounds, a program from empty tables runs `cycles`
// cycles on the order book as it is, then one on the same book with that one quantity, the two
// in turn as the speed part's pairs; each cycle's time, a row a round.
// The held part's cycles, some way apart as a running program's are, and longer than the server
// takes to write out the pages one left dirty.
constexpr int kHeldIntervalMs = 3000;
struct HeldCost {
    std::vector<std::vector<double>> clean;  // ms
    std::vector<std::vector<double>> held;
};
HeldCost MeasureHeld(const BenchSetup& setup, Links links, const std::string& table, int lines,
                     int repeat, int cycles);

}  // namespace zv::bench
