#include "bench/measure.h"

#include <algorithm>
#include <filesystem>

#include "bench/bench_setup.h"
#include "bench/cycle_line.h"
#include "bench/erp_orders.h"
#include "bench/link_holder.h"
#include "bench/mysql_link.h"
#include "bench/odbc.h"
#include "bench/process_usage.h"
#include "bench/program_run.h"
#include "bench/sampled_run.h"
#include "bench/statement_log.h"
#include "platform/error.h"
#include "sync/merge_statements.h"

namespace zv::bench {

namespace {

CycleCounts ProgramCycle(const BenchSetup& setup) {
    const auto lines = RunProgram(setup.program, setup.ProgramArgs(1, 1), {});
    for (const auto& line : lines) {
        if (const auto parsed = ParseCycleLine(line); parsed && parsed->number == 1)
            return parsed->counts;
    }
    std::string text = "the program reported no completed cycle:";
    for (const auto& line : lines)
        text += "\n  " + line;
    throw Error(text);
}

void CheckSameWork(const CycleCounts& cycle, const CycleCounts& floor) {
    if (!cycle.SameWork(floor)) {
        throw Error("the program and the floor did different work: " + std::to_string(cycle.lines) +
                    "/" + std::to_string(floor.lines) + " lines, " +
                    std::to_string(cycle.orderLines) + "/" + std::to_string(floor.orderLines) +
                    " order lines added");
    }
}

// The statements of one connection from the cycle's transaction on: what a cycle sends.
std::vector<std::string> CycleStatements(const std::vector<std::string>& all) {
    const auto first = std::ranges::find(all, "START TRANSACTION");
    return {first, all.end()};
}

// Statements every client has sent to the server so far.
long long Questions(MysqlLink& admin) {
    return std::stoll(admin.Scalar(
        "select variable_value from information_schema.global_status where variable_name = "
        "'QUESTIONS'"));
}

// The floor on connections opened for it, as the program opens its own before its first
// cycle: drivers keep per-connection caches (psqlODBC its column facts), which a cycle on a
// fresh connection fills. `connected` sees the production link before the cycle runs.
CycleCounts FreshFloorCycle(const BenchSetup& setup, FloorRows rows,
                            const std::function<void(const MysqlLink&)>& connected = {}) {
    OdbcLink erp(setup.erpConnection);
    MysqlLink production(setup.mysql);
    if (connected)
        connected(production);
    return FloorCycle(erp, production, rows);
}

// The server's counters of what it writes.
ServerWrites ReadWrites(MysqlLink& admin) {
    const auto value = [&](const char* name) {
        const std::string text = admin.Scalar(
            std::string("select variable_value from information_schema.global_status where "
                        "variable_name = '") +
            name + "'");
        if (text.empty())
            throw Error(std::string("the server has no status counter ") + name);
        return std::stoll(text);
    };
    ServerWrites w;
    w.redoBytes = value("INNODB_OS_LOG_WRITTEN");
    w.handlerWrite = value("HANDLER_WRITE");
    w.handlerDelete = value("HANDLER_DELETE");
    w.handlerUpdate = value("HANDLER_UPDATE");
    w.handlerTmpWrite = value("HANDLER_TMP_WRITE");
    return w;
}

ServerWrites Minus(const ServerWrites& a, const ServerWrites& b) {
    return {a.redoBytes - b.redoBytes, a.handlerWrite - b.handlerWrite,
            a.handlerDelete - b.handlerDelete, a.handlerUpdate - b.handlerUpdate,
            a.handlerTmpWrite - b.handlerTmpWrite};
}

// One program cycle between two readings of the counters, less what reading them costs.
SteadyCycle CountedCycle(const BenchSetup& setup, MysqlLink& admin) {
    const ServerWrites idle = ReadWrites(admin);
    const ServerWrites before = ReadWrites(admin);
    SteadyCycle cycle;
    cycle.counts = ProgramCycle(setup);
    const ServerWrites reading = Minus(before, idle);
    cycle.writes = Minus(Minus(ReadWrites(admin), before), reading);
    return cycle;
}

// Ten pending lines of the benchmark's order book changed: three served in full, three new
// quantities, two renamed customers, two new lines.
constexpr int kChangedLines = 10;
void ChangeTenLines(OdbcLink& erp) {
    erp.Run("UPDATE ComPedCli SET servidos = cantidad WHERE codped IN (3, 13, 23) AND linped = 10");
    erp.Run(
        "UPDATE ComPedCli SET cantidad = cantidad + 1 WHERE codped IN (5, 15, 25) AND "
        "linped = 20");
    erp.Run("UPDATE cabpedcli SET nomcli = left(nomcli, 40) || ' S.L.' WHERE codped IN (7, 17)");
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('EMP01', 'A', 2024, 9, 70, 7, 'ART00001', 3, 0, 0), "
        "('EMP01', 'A', 2024, 11, 70, 7, 'ART00002', 4, 0, 0)");
    erp.Run(
        "INSERT INTO LinPedCli VALUES ('EMP01', 'A', 2024, 9, 70, 'Nueva'), "
        "('EMP01', 'A', 2024, 11, 70, '')");
}

// Long enough between the cycles of a sampled run for reading /proc after a cycle's line,
// before the next cycle begins: a cycle that writes starts the interval afresh at its end.
constexpr int kSampledInterval = 2000;

// A cycle that found every row in place: it inserted and deleted nothing and added nothing.
void CheckUnchanged(const CycleCounts& cycle) {
    const auto untouched = [](const TableCounts& t) { return t.deleted == 0 && t.inserted == 0; };
    if (!untouched(cycle.snapshot) || !untouched(cycle.staging) || cycle.articles != 0 ||
        cycle.orders != 0 || cycle.orderLines != 0) {
        throw Error("an unchanged cycle changed rows: " + std::to_string(cycle.snapshot.deleted) +
                    " deleted, " + std::to_string(cycle.snapshot.inserted) +
                    " inserted in pedidospendientes");
    }
}

void KeepFastest(SteadyCycle& best, const SteadyCycle& run, bool first) {
    if (first || run.counts.duration < best.counts.duration)
        best = run;
}

void KeepFastest(CycleCounts& best, const CycleCounts& run, bool first) {
    if (first || run.duration < best.duration)
        best = run;
}

}  // namespace

Steady MeasureSteady(
    const BenchSetup& setup, Links links, int lines, int repeat,
    const std::function<void(const CycleCounts& cycle, const CycleCounts& floor)>& eachUnchanged) {
    if (lines < 150)
        throw Error("the steady state needs at least 150 pending lines");
    Steady steady;
    steady.changed = kChangedLines;
    const int pairsPerRound = (kLeastUnchangedPairs + repeat - 1) / repeat;
    for (int i = 0; i < repeat; ++i) {
        LoadErpOrders(links.erp, lines);
        ResetProduction(links.admin);
        KeepFastest(steady.firstFloor, FreshFloorCycle(setup, FloorRows::Batched), i == 0);
        ResetProduction(links.admin);
        KeepFastest(steady.first, CountedCycle(setup, links.admin), i == 0);
        for (int pair = 0; pair < pairsPerRound; ++pair) {
            WriteOutDirtyPages(links.admin);
            const SteadyCycle unchanged = CountedCycle(setup, links.admin);
            WriteOutDirtyPages(links.admin);
            const CycleCounts floor = FreshFloorCycle(setup, FloorRows::Unchanged);
            CheckUnchanged(unchanged.counts);
            CheckSameWork(unchanged.counts, floor);
            steady.unchangedRatios.push_back(
                static_cast<double>(unchanged.counts.duration.count()) /
                static_cast<double>(floor.duration.count()));
            if (eachUnchanged)
                eachUnchanged(unchanged.counts, floor);
            const bool firstPair = i == 0 && pair == 0;
            KeepFastest(steady.unchanged, unchanged, firstPair);
            KeepFastest(steady.unchangedFloor, floor, firstPair);
        }
        if (i == 0) {
            WriteOutDirtyPages(links.admin);
            const auto samples = SampledRun(setup, 3, kSampledInterval);
            CheckUnchanged(samples[1].line.counts);
            steady.running = samples[1].line.counts;
            steady.runningCpu = samples[1].cpu - samples[0].cpu;
        }
        ChangeTenLines(links.erp);
        WriteOutDirtyPages(links.admin);
        KeepFastest(steady.after, CountedCycle(setup, links.admin), i == 0);
    }
    return steady;
}

std::size_t CheckSameStatements(const BenchSetup& setup, Links links, int lines) {
    LoadErpOrders(links.erp, lines);

    ResetProduction(links.admin);
    const auto byProgram = CaptureStatements(links.admin, setup.workDir + "/program.log",
                                             [&] { ProgramCycle(setup); });
    if (byProgram.size() != 1) {
        throw Error("expected the program's statements on one connection, found " +
                    std::to_string(byProgram.size()));
    }
    const std::vector<std::string> program = CycleStatements(byProgram.begin()->second);

    ResetProduction(links.admin);
    std::vector<std::string> floor;
    unsigned long floorId = 0;
    const auto captured = CaptureStatements(links.admin, setup.workDir + "/floor.log", [&] {
        FreshFloorCycle(setup, FloorRows::Batched,
                        [&](const MysqlLink& link) { floorId = link.ThreadId(); });
    });
    if (const auto it = captured.find(floorId); it != captured.end())
        floor = CycleStatements(it->second);

    if (program.empty())
        throw Error("the server logged no cycle of the program");
    const std::size_t common = std::min(program.size(), floor.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (program[i] != floor[i]) {
            throw Error("statement " + std::to_string(i + 1) +
                        " differs:\n  program: " + program[i] + "\n  floor:   " + floor[i]);
        }
    }
    if (program.size() != floor.size()) {
        throw Error("the program sent " + std::to_string(program.size()) +
                    " statements, the floor " + std::to_string(floor.size()));
    }
    return program.size();
}

Speed MeasureSpeed(
    const BenchSetup& setup, Links links, int lines, int repeat,
    const std::function<void(const CycleCounts& cycle, const CycleCounts& floor)>& each) {
    LoadErpOrders(links.erp, lines);
    Speed speed;
    speed.lines = lines;
    // Short cycles vary most from run to run: they get more runs, up to twenty seconds' worth.
    constexpr auto kEnough = std::chrono::seconds(20);
    constexpr int kMostRuns = 25;
    std::chrono::microseconds spent{0};
    for (int i = 0; i < repeat || (spent < kEnough && i < kMostRuns); ++i) {
        ResetProduction(links.admin, links.nodes);
        // What reading the counter costs by itself, then the program's run between two reads.
        const long long idle = Questions(links.admin);
        const long long before = Questions(links.admin);
        const CycleCounts cycle = ProgramCycle(setup);
        speed.statements = Questions(links.admin) - before - (before - idle);
        ResetProduction(links.admin, links.nodes);
        const CycleCounts floor = FreshFloorCycle(setup, FloorRows::Batched);
        CheckSameWork(cycle, floor);
        // The row-at-a-time floor only shows the gain: two runs are enough for that.
        if (i < 2) {
            ResetProduction(links.admin, links.nodes);
            const CycleCounts single = FreshFloorCycle(setup, FloorRows::OneByOne);
            CheckSameWork(cycle, single);
            if (i == 0 || single.duration < speed.rowFloor.duration)
                speed.rowFloor = single;
        }
        spent += cycle.duration + floor.duration;
        speed.ratios.push_back(static_cast<double>(cycle.duration.count()) /
                               static_cast<double>(floor.duration.count()));
        if (each)
            each(cycle, floor);
        if (i == 0 || cycle.duration < speed.cycle.duration)
            speed.cycle = cycle;
        if (i == 0 || floor.duration < speed.floor.duration)
            speed.floor = floor;
    }
    return speed;
}

Memory MeasureMemory(const BenchSetup& setup, Links links, int lines, int early, int late) {
    LoadErpOrders(links.erp, lines);
    ResetProduction(links.admin);
    Memory memory;
    int last = 0;
    // One cycle more than sampled, so the program is still running at the last sample.
    RunProgram(setup.program, setup.ProgramArgs(late + 1, 1),
               [&](const std::string& line, pid_t pid) {
                   const auto parsed = ParseCycleLine(line);
                   if (!parsed)
                       return;
                   last = parsed->number;
                   if (last == early)
                       memory.earlyKiB = ResidentKiB(pid);
                   if (last == late)
                       memory.lateKiB = ResidentKiB(pid);
               });
    if (last < late + 1)
        throw Error("the program ended after " + std::to_string(last) + " completed cycles");
    return memory;
}

namespace {

// The peak and the proportional set size of a fresh process through its first cycle with nothing
// pending; the medians of three, since which pages of the shared libraries a process maps varies
// by a few hundred KiB.
struct Idle {
    long peakKiB = 0;
    long pssKiB = 0;
};
Idle IdleSize(const BenchSetup& setup) {
    std::vector<long> peaks;
    std::vector<long> pss;
    for (int run = 0; run < 3; ++run) {
        const CycleSample sample = SampledRun(setup, 2, kSampledInterval).front();
        peaks.push_back(sample.peakKiB);
        pss.push_back(sample.pssKiB);
    }
    std::ranges::sort(peaks);
    std::ranges::sort(pss);
    return {peaks[1], pss[1]};
}

}  // namespace

Peaks MeasurePeaks(const BenchSetup& fullResults, Links links, int lines) {
    Peaks peaks;
    const BenchSetup setup = fullResults.ChunkedErp();
    LoadErpOrders(links.erp, 0);
    ResetProduction(links.admin);
    const Idle idle = IdleSize(setup);
    peaks.idleKiB = idle.peakKiB;
    peaks.idlePssKiB = idle.pssKiB;
    const std::filesystem::path headless =
        std::filesystem::path(setup.program).parent_path() / "headless" / "zovudevoziz";
    if (std::filesystem::exists(headless)) {
        BenchSetup withoutWindow = setup;
        withoutWindow.program = headless.string();
        const Idle headlessIdle = IdleSize(withoutWindow);
        peaks.idleHeadlessKiB = headlessIdle.peakKiB;
        peaks.idleHeadlessPssKiB = headlessIdle.pssKiB;
        std::vector<long> floor;
        for (int run = 0; run < 3; ++run)
            floor.push_back(FloorPssKiB(setup));
        std::ranges::sort(floor);
        peaks.idleFloorPssKiB = floor[1];
    }

    LoadErpOrders(links.erp, lines);
    ResetProduction(links.admin);
    const CycleSample first = SampledRun(setup, 2, kSampledInterval).front();
    if (first.line.counts.lines != lines || first.line.counts.snapshot.inserted != lines) {
        throw Error("the first cycle inserted " +
                    std::to_string(first.line.counts.snapshot.inserted) + " of " +
                    std::to_string(lines) + " pending lines");
    }
    peaks.firstKiB = first.peakKiB;

    WriteOutDirtyPages(links.admin);
    const auto unchanged = SampledRun(setup, 3, kSampledInterval);
    for (const CycleSample& sample : unchanged)
        CheckUnchanged(sample.line.counts);
    peaks.unchangedKiB = unchanged[0].peakKiB;
    peaks.running = unchanged[1].line.counts;
    peaks.runningCpu = unchanged[1].cpu - unchanged[0].cpu;
    peaks.unchangedFullResultsKiB = SampledRun(fullResults, 2, kSampledInterval).front().peakKiB;
    return peaks;
}

}  // namespace zv::bench

namespace zv::bench {

namespace {

// Each completed cycle's time, in ms, in the order of the cycles, `interval` ms apart. After
// each cycle the server writes out the pages it left dirty, as it does in the ten seconds
// between two cycles of a running program, while the program waits for its next one.
std::vector<double> ProgramCycles(const BenchSetup& setup, MysqlLink& admin, int cycles,
                                  int interval) {
    std::vector<double> ms;
    RunProgram(setup.program, setup.ProgramArgs(cycles, interval),
               [&](const std::string& line, pid_t) {
                   const auto parsed = ParseCycleLine(line);
                   if (!parsed)
                       return;
                   ms.push_back(static_cast<double>(parsed->counts.duration.count()) / 1000.0);
                   if (parsed->number < cycles)
                       WriteOutDirtyPages(admin);
               });
    if (ms.size() != static_cast<std::size_t>(cycles))
        throw Error("the program completed " + std::to_string(ms.size()) + " of " +
                    std::to_string(cycles) + " cycles");
    return ms;
}

// A site's narrower column, put back when the measurement ends however it ends.
class NarrowQuantity {
  public:
    NarrowQuantity(MysqlLink& admin, const std::string& table)
        : admin_(admin), table_(table), null_(table == "lineaspedidos" ? " NULL" : " NOT NULL") {
        admin_.Run("ALTER TABLE " + table_ + " MODIFY cantidad DECIMAL(7,2)" + null_);
    }
    ~NarrowQuantity() {
        try {
            admin_.Run("ALTER TABLE " + table_ + " MODIFY cantidad DOUBLE" + null_);
        } catch (const std::exception&) {
        }
    }
    NarrowQuantity(const NarrowQuantity&) = delete;
    NarrowQuantity& operator=(const NarrowQuantity&) = delete;

  private:
    MysqlLink& admin_;
    std::string table_;
    std::string null_;
};

}  // namespace

HeldCost MeasureHeld(const BenchSetup& setup, Links links, const std::string& table, int lines,
                     int repeat, int cycles) {
    NarrowQuantity narrow(links.admin, table);
    LoadErpOrders(links.erp, lines);
    // A line of an order halfway down the book, its quantity kept aside to be put back.
    const std::string line =
        "codped = " + std::to_string(std::max(1, lines / 10)) + " AND linped = 30";
    links.erp.Run("CREATE TEMPORARY TABLE held_quantity AS SELECT cantidad FROM ComPedCli WHERE " +
                  line);
    // The rounds with and without that line alternate, so that both see the machine alike.
    HeldCost cost;
    for (int round = 0; round < repeat; ++round) {
        ResetProduction(links.admin, links.nodes);
        cost.clean.push_back(ProgramCycles(setup, links.admin, cycles, kHeldIntervalMs));
        links.erp.Run("UPDATE ComPedCli SET cantidad = 123456.5 WHERE " + line);
        ResetProduction(links.admin, links.nodes);
        cost.held.push_back(ProgramCycles(setup, links.admin, cycles, kHeldIntervalMs));
        links.erp.Run(
            "UPDATE ComPedCli SET cantidad = (SELECT cantidad FROM held_quantity) WHERE " + line);
    }
    links.erp.Run("DROP TABLE held_quantity");
    return cost;
}

}  // namespace zv::bench
