// zv-bench: the program's cycles against the floor of the raw client interfaces, and its
// memory. Needs the private servers (scripts/bench starts them).

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/idle_wakeups.h"
#include "bench/link_holder.h"
#include "bench/measure.h"
#include "bench/mysql_link.h"
#include "bench/odbc.h"
#include "bench/options.h"
#include "platform/error.h"

namespace zv::bench {

namespace {

constexpr double kMostRatio = 1.10;
// Statements to the production server: a fixed handful a cycle, and one per this many rows.
constexpr long long kFixedStatements = 20;
constexpr long long kRowsPerStatement = 500;
constexpr long kMostGrowthKiB = 2048;
// Steady state: an unchanged cycle writes no row and at most this much redo, and takes at most
// this ratio of the floor's unchanged cycle (the median of the pairs); k changed lines write at
// most this many rows a line.
constexpr long long kMostUnchangedRedo = 256 * 1024;
constexpr double kMostUnchangedRatio = 1.15;
constexpr long long kMostRowsPerChange = 4;
// Peak resident memory of a first and of an unchanged cycle.
constexpr long kMostPeakKiB = 50 * 1024;
// The service's program, without the window, with nothing pending: its proportional set size
// (Pss), the shared libraries' pages divided among the processes that map them, which is what one
// more such process costs a machine. How much of a library's pages falls on it depends on what
// else runs (on a quiet machine each library counts nearly in full), and the two client
// libraries with their TLS alone make most of it; so the target is the program's own share: its
// Pss less that of a process holding the same two links and nothing else, read on the same
// machine in the same minute. Its resident size counts shared pages in full whoever else maps
// them, so it is printed without a target.
constexpr long kMostOwnPssKiB = 1024;
// Between two cycles nothing pending: no wake-up but the watchdog's beats.
constexpr std::chrono::seconds kIdleSpan{20};
constexpr std::chrono::microseconds kIdleWatchdog{8'000'000};

// A private directory, removed with everything in it.
class WorkDir {
  public:
    WorkDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "zv-bench.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw Error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// The server's log flushing at commit, relaxed for the run when asked and put back after it.
class CommitFlush {
  public:
    CommitFlush(MysqlLink& admin, bool relaxed)
        : admin_(admin), before_(admin.Scalar("SELECT @@innodb_flush_log_at_trx_commit")) {
        if (relaxed)
            admin_.Run("SET GLOBAL innodb_flush_log_at_trx_commit = 0");
    }
    ~CommitFlush() {
        try {
            admin_.Run("SET GLOBAL innodb_flush_log_at_trx_commit = " + before_);
        } catch (const std::exception&) {
        }
    }
    CommitFlush(const CommitFlush&) = delete;
    CommitFlush& operator=(const CommitFlush&) = delete;
    std::string Now() { return admin_.Scalar("SELECT @@innodb_flush_log_at_trx_commit"); }

  private:
    MysqlLink& admin_;
    std::string before_;
};

double Ms(std::chrono::microseconds d) {
    return static_cast<double>(d.count()) / 1000.0;
}

// A cycle and the floor run right after it share the machine's state of the moment; the best
// of each may come from different moments, and one lucky run of either moves it by a fifth.
double Median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void PrintSteady(const char* name, const SteadyCycle& c) {
    const auto& w = c.writes;
    std::printf("%-12s %8.0f %9.1f %9lld %9lld %9lld %9lld   %6lld/%lld/%lld   %lld/%lld/%lld%s\n",
                name, Ms(c.counts.duration), static_cast<double>(w.redoBytes) / 1024.0,
                w.handlerWrite, w.handlerDelete, w.handlerUpdate, w.handlerTmpWrite,
                c.counts.snapshot.kept, c.counts.snapshot.deleted, c.counts.snapshot.inserted,
                c.counts.staging.kept, c.counts.staging.deleted, c.counts.staging.inserted,
                c.counts.staging.rewritten || c.counts.snapshot.rewritten ? "  rewritten" : "");
}

void PrintPair(const CycleCounts& cycle, const CycleCounts& floor) {
    std::printf("%8s %8s %10.0f %10.1f %7.3f\n", "", "", Ms(cycle.duration), Ms(floor.duration),
                Ms(cycle.duration) / Ms(floor.duration));
    std::fflush(stdout);
}

bool ReportSpeed(const Options& options, const BenchSetup& setup, Links links) {
    // On a cluster the figures stand beside a single server's, without targets: a cycle there
    // also sends the lease and the node's readiness, and its commit waits for the other nodes.
    const bool targets = !options.galera;
    if (targets) {
        std::printf(
            "\nfirst cycle from empty tables: at least %d pairs; target: the median ratio of a "
            "cycle to the floor run right after it <= %.2f; statements <= %lld + 1 per %lld rows\n",
            options.repeat, kMostRatio, kFixedStatements, kRowsPerStatement);
        std::printf("%8s %8s %10s %10s %7s %7s %14s %11s %12s\n", "lines", "headers", "cycle ms",
                    "floor ms", "best", "median", "row floor ms", "statements", "most allowed");
    } else {
        std::printf(
            "\nfirst cycle from empty tables on the cluster: at least %d pairs; no targets\n",
            options.repeat);
        std::printf("%8s %8s %10s %10s %7s %7s %14s %11s\n", "lines", "headers", "cycle ms",
                    "floor ms", "best", "median", "row floor ms", "statements");
    }
    std::fflush(stdout);
    bool met = true;
    for (const int lines : options.lines) {
        const Speed s = MeasureSpeed(setup, links, lines, options.repeat,
                                     [&](const CycleCounts& cycle, const CycleCounts& floor) {
                                         if (options.verbose)
                                             PrintPair(cycle, floor);
                                     });
        const double cycle = Ms(s.cycle.duration);
        const double floor = Ms(s.floor.duration);
        const double median = Median(s.ratios);
        std::printf("%8d %8lld %10.0f %10.1f %7.3f %7.3f %14.1f %11lld", s.lines,
                    static_cast<long long>(s.cycle.headers), cycle, floor, cycle / floor, median,
                    Ms(s.rowFloor.duration), s.statements);
        if (targets) {
            const long long rows = s.cycle.lines + s.cycle.headers;
            const long long allowed = kFixedStatements + rows / kRowsPerStatement;
            const bool fast = median <= kMostRatio;
            const bool few = s.statements <= allowed;
            met = met && fast && few;
            std::printf(" %12lld%s%s", allowed, fast ? "" : "  ratio over target",
                        few ? "" : "  statements over target");
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return met;
}

bool ReportSteady(const Options& options, const BenchSetup& setup, Links links) {
    std::printf(
        "\nsteady state (%d pending lines, %d rounds; the fastest of the runs; the production "
        "server's Handler_* counters; kept/deleted/inserted as --verbose tells them):\n",
        options.steadyLines, options.repeat);
    if (options.verbose)
        std::printf("each unchanged cycle and the floor's unchanged cycle right after it:\n");
    std::fflush(stdout);
    const Steady s = MeasureSteady(setup, links, options.steadyLines, options.repeat,
                                   [&](const CycleCounts& cycle, const CycleCounts& floor) {
                                       if (options.verbose)
                                           PrintPair(cycle, floor);
                                   });
    std::printf("%-12s %8s %9s %9s %9s %9s %9s   %-20s %s\n", "cycle", "ms", "redo KiB", "write",
                "delete", "update", "tmp_write", "pedidospendientes", "pedidostmp");
    PrintSteady("first", s.first);
    PrintSteady("unchanged", s.unchanged);
    PrintSteady((std::to_string(s.changed) + " changed").c_str(), s.after);

    const auto& u = s.unchanged.writes;
    const bool noRow = u.handlerWrite == 0 && u.handlerDelete == 0;
    const bool littleRedo = u.redoBytes <= kMostUnchangedRedo;
    const double median = Median(s.unchangedRatios);
    const bool quick = median <= kMostUnchangedRatio;
    const auto& a = s.after.writes;
    const long long written = a.handlerWrite + a.handlerDelete;
    const bool few = written <= kMostRowsPerChange * s.changed;
    std::printf("unchanged: no row inserted or deleted %s; redo %.1f KiB (target <= %lld)%s\n",
                noRow ? "yes" : "NO", static_cast<double>(u.redoBytes) / 1024.0,
                kMostUnchangedRedo / 1024, littleRedo ? "" : "  over target");
    std::printf(
        "unchanged against the floor's unchanged cycle (the ERP reads, both tables read back, "
        "the merges; no write) run right after it: median ratio %.3f over %zu pairs (target <= "
        "%.2f)%s; fastest %.0f ms and %.0f ms, best %.3f\n",
        median, s.unchangedRatios.size(), kMostUnchangedRatio, quick ? "" : "  over target",
        Ms(s.unchanged.counts.duration), Ms(s.unchangedFloor.duration),
        Ms(s.unchanged.counts.duration) / Ms(s.unchangedFloor.duration));
    std::printf(
        "share of the first cycle: the program's unchanged cycle %.3f of its first, the floor's "
        "%.3f of its first (%.0f ms)\n",
        Ms(s.unchanged.counts.duration) / Ms(s.first.counts.duration),
        Ms(s.unchangedFloor.duration) / Ms(s.firstFloor.duration), Ms(s.firstFloor.duration));
    std::printf("an unchanged cycle in a running program (its second): %.0f ms, CPU time %.0f ms\n",
                Ms(s.running.duration), Ms(s.runningCpu));
    std::printf("%d changed lines: %lld rows inserted and deleted (target <= %lld)%s\n", s.changed,
                written, kMostRowsPerChange * s.changed, few ? "" : "  over target");
    std::fflush(stdout);
    return noRow && littleRedo && quick && few;
}

bool ReportPeaks(const Options& options, const BenchSetup& setup, Links links) {
    std::printf(
        "\npeak memory (VmHWM; %d pending lines; a process of its own for each, read after its "
        "first cycle; the ERP driver reading in chunks, UseDeclareFetch=1):\n",
        options.peakLines);
    std::fflush(stdout);
    const Peaks p = MeasurePeaks(setup, links, options.peakLines);
    const auto line = [](const char* what, long kib, bool target) {
        std::printf("  %-48s %8ld KiB", what, kib);
        if (target)
            std::printf(" (target <= %ld)%s", kMostPeakKiB,
                        kib <= kMostPeakKiB ? "" : "  over target");
        std::printf("\n");
    };
    line("nothing pending: the process's own size", p.idleKiB, false);
    line("  its proportional set size (Pss)", p.idlePssKiB, false);
    const long own = p.idleHeadlessPssKiB - p.idleFloorPssKiB;
    if (p.idleHeadlessKiB >= 0) {
        line("nothing pending, the program without the window", p.idleHeadlessKiB, false);
        line("  its proportional set size (Pss)", p.idleHeadlessPssKiB, false);
        line("  Pss of a process holding its two links alone", p.idleFloorPssKiB, false);
        std::printf("  %-48s %8ld KiB (target <= %ld)%s\n", "  the program's own share", own,
                    kMostOwnPssKiB, own <= kMostOwnPssKiB ? "" : "  over target");
    }
    line("a first cycle from empty tables", p.firstKiB, true);
    line("an unchanged cycle after it, in a fresh process", p.unchangedKiB, true);
    std::printf("  its next cycle, unchanged as well: %.0f ms, CPU time %.0f ms\n",
                Ms(p.running.duration), Ms(p.runningCpu));
    line("the unchanged cycle, psqlODBC holding whole results", p.unchangedFullResultsKiB, false);
    std::fflush(stdout);
    return p.firstKiB <= kMostPeakKiB && p.unchangedKiB <= kMostPeakKiB &&
           (p.idleHeadlessKiB < 0 || own <= kMostOwnPssKiB);
}

// The program without the window is what a service runs; without it there is nothing to watch.
bool ReportIdle(const BenchSetup& setup) {
    const std::filesystem::path headless =
        std::filesystem::path(setup.program).parent_path() / "headless" / "zovudevoziz";
    if (!std::filesystem::exists(headless)) {
        std::printf("\nidle: no program without the window beside %s\n", setup.program.c_str());
        return true;
    }
    BenchSetup withoutWindow = setup;
    withoutWindow.program = headless.string();
    std::printf(
        "\nidle: the program without the window, nothing pending, a minute between cycles, "
        "watched for %lld s from a second after its first cycle:\n",
        static_cast<long long>(kIdleSpan.count()));
    const IdleWakeups quiet = MeasureIdleWakeups(withoutWindow, {}, kIdleSpan);
    const bool still = quiet.wakeups == 0;
    std::printf("  no service manager: %ld wake-ups (target 0)%s\n", quiet.wakeups,
                still ? "" : "  over target");
    const IdleWakeups watched = MeasureIdleWakeups(withoutWindow, kIdleWatchdog, kIdleSpan);
    const bool beatsOnly = watched.wakeups <= watched.beats && watched.otherMessages == 0;
    std::printf(
        "  a service manager, WATCHDOG_USEC %lld: %ld wake-ups, %ld beats, %ld other messages "
        "(target: no wake-up but a beat)%s\n",
        static_cast<long long>(kIdleWatchdog.count()), watched.wakeups, watched.beats,
        watched.otherMessages, beatsOnly ? "" : "  over target");
    std::fflush(stdout);
    return still && beatsOnly;
}

bool ReportHeld(const Options& options, const BenchSetup& setup, Links links) {
    constexpr int kCycles = 4;
    constexpr double kMostFindingRatio = 5.0;
    bool met = true;
    for (const char* table : {"lineaspedidos", "pedidospendientes"}) {
        const HeldCost c =
            MeasureHeld(setup, links, table, options.heldLines, options.repeat, kCycles);
        std::printf(
            "\none refused line among %d pending lines (%s.cantidad DECIMAL(7,2)), %d rounds of "
            "%d cycles %d s apart from empty tables; medians in ms:\n",
            options.heldLines, table, options.repeat, kCycles, kHeldIntervalMs / 1000);
        std::printf("%-8s %12s %12s %7s\n", "cycle", "without it", "held back", "ratio");
        for (int k = 0; k < kCycles; ++k) {
            std::vector<double> clean;
            std::vector<double> held;
            for (std::size_t r = 0; r < c.clean.size(); ++r) {
                clean.push_back(c.clean[r][static_cast<std::size_t>(k)]);
                held.push_back(c.held[r][static_cast<std::size_t>(k)]);
            }
            const double ratio = Median(held) / Median(clean);
            const double most = k == 0 ? kMostFindingRatio : kMostUnchangedRatio;
            const bool ok = ratio <= most;
            met = met && ok;
            std::printf("%-8d %12.0f %12.0f %7.3f (target <= %.2f)%s\n", k + 1, Median(clean),
                        Median(held), ratio, most, ok ? "" : "  over target");
        }
        std::fflush(stdout);
    }
    return met;
}

bool ReportGrowth(const Options& options, const BenchSetup& setup, Links links) {
    const int early = 10;
    const Memory m = MeasureMemory(setup, links, options.memoryLines, early, options.memoryCycles);
    const long growth = m.lateKiB - m.earlyKiB;
    std::printf(
        "\nmemory (%d pending lines, cycles 1 ms apart): VmRSS after cycle %d: %ld KiB, "
        "after cycle %d: %ld KiB, difference %+ld KiB (target <= %ld)%s\n",
        options.memoryLines, early, m.earlyKiB, options.memoryCycles, m.lateKiB, growth,
        kMostGrowthKiB, growth <= kMostGrowthKiB ? "" : "  over target");
    std::fflush(stdout);
    return growth <= kMostGrowthKiB;
}

int Run(const Options& options, const std::string& program) {
    WorkDir work;
    const BenchSetup setup = BenchSetup::FromEnvironment(program, work.Path(), options.galera);
    MysqlLink admin(setup.mysql);
    OdbcLink erp(setup.erpConnection);
    CommitFlush flush(admin, options.relaxed);
    // The cluster's other nodes: they apply every commit, and keep the durability asked for too.
    std::vector<std::unique_ptr<MysqlLink>> nodes;
    std::vector<std::unique_ptr<CommitFlush>> nodeFlushes;
    Links links{admin, erp};
    for (const MysqlSettings& node : setup.otherNodes) {
        nodes.push_back(std::make_unique<MysqlLink>(node));
        nodeFlushes.push_back(std::make_unique<CommitFlush>(*nodes.back(), options.relaxed));
        links.nodes.push_back(nodes.back().get());
    }
    bool met = true;

    std::printf(
        "zovudevoziz against the floor (raw ODBC row arrays, raw MariaDB client); server: "
        "innodb_flush_log_at_trx_commit=%s\n",
        flush.Now().c_str());
    if (options.galera) {
        std::printf(
            "on the Galera cluster of three nodes: the program's config.ini names all three "
            "(%s), the floor connects to the first, where the program's cycles run too\n",
            setup.productionHosts.c_str());
    }
    if (options.Runs(Part::Statements)) {
        const std::size_t statements = CheckSameStatements(setup, links, options.checkLines);
        std::printf(
            "\nstatements: the program and the floor sent the same %zu statements, byte for "
            "byte (%d pending lines, server general log)\n",
            statements, options.checkLines);
    }
    if (options.Runs(Part::Speed))
        met = ReportSpeed(options, setup, links) && met;
    if (options.Runs(Part::Steady))
        met = ReportSteady(options, setup, links) && met;
    if (options.Runs(Part::Peak))
        met = ReportPeaks(options, setup, links) && met;
    if (options.Runs(Part::Idle))
        met = ReportIdle(setup) && met;
    if (options.Runs(Part::Growth))
        met = ReportGrowth(options, setup, links) && met;
    if (options.Runs(Part::Held))
        met = ReportHeld(options, setup, links) && met;
    if (options.galera)
        std::printf("\nno targets on the cluster\n");
    else
        std::printf("\n%s%s\n", met ? "all targets met" : "TARGET MISSED",
                    options.RunsAll() ? "" : " (of the parts run)");
    return met ? 0 : 1;
}

}  // namespace

}  // namespace zv::bench

int main(int argc, char** argv) {
    try {
        if (zv::bench::IsHoldRun(argc, argv))
            return zv::bench::HoldLinks();
        const auto options = zv::bench::ParseOptions(argc, argv);
        std::string program = options.program;
        if (program.empty()) {
            program = (std::filesystem::canonical("/proc/self/exe").parent_path() / "zovudevoziz")
                          .string();
        }
        return zv::bench::Run(options, program);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "zv-bench: %s\n", e.what());
        return 2;
    }
}
