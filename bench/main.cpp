// zv-bench: the program's cycle against the floor of the raw client interfaces, and its
// resident memory over many cycles. Needs the private servers (scripts/bench starts them).

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_setup.h"
#include "bench/measure.h"
#include "bench/mysql_link.h"
#include "bench/odbc.h"
#include "platform/error.h"

namespace zv::bench {

namespace {

constexpr double kMostRatio = 1.15;
// Statements to the production server: a fixed handful a cycle, and one per this many rows.
constexpr long long kFixedStatements = 20;
constexpr long long kRowsPerStatement = 500;
constexpr long kMostGrowthKiB = 2048;
// Steady state: an unchanged cycle writes no row and at most this much redo, in at most this
// share of a first cycle; k changed lines write at most this many rows a line.
constexpr long long kMostUnchangedRedo = 256 * 1024;
constexpr double kMostUnchangedShare = 1.0 / 3.0;
constexpr long long kMostRowsPerChange = 4;

struct Options {
    std::vector<int> lines{1000, 10000, 50000};
    int repeat = 7;
    int checkLines = 200;
    int memoryLines = 300;
    int memoryCycles = 1000;
    int steadyLines = 10000;
    bool relaxed = false;
    bool verbose = false;
    std::string program;
};

int Whole(std::string_view text, std::string_view option) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        throw Error("option " + std::string(option) + " needs whole numbers from 1");
    return value;
}

constexpr const char* kUsage = R"(Usage: zv-bench [OPTION]...
Times one cycle of zovudevoziz against the floor of the raw ODBC and MariaDB client calls, and
watches its resident memory over many cycles. The servers come from the environment that
`scripts/servers start` writes.

  --lines N,N,...       pending lines of each speed measurement (default 1000,10000,50000)
  --repeat N            measurements of each, at least (default 7; short ones get more
                        up to 20 s' worth)
  --check-lines N       pending lines of the statement comparison (default 200)
  --memory-lines N      pending lines of the memory run (default 300)
  --memory-cycles N     cycles of the memory run (default 1000)
  --steady-lines N      pending lines of the steady-state runs (default 10000, at least 150)
  --relaxed             let the server flush its log about once a second instead of at
                        every commit (its default, which the measurement keeps otherwise)
  --verbose             also show every single measurement
  --program PATH        the program (default: zovudevoziz beside zv-bench)
)";

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw Error("option " + std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--lines") {
            options.lines.clear();
            for (std::string_view list = value();;) {
                const auto comma = list.find(',');
                options.lines.push_back(Whole(list.substr(0, comma), arg));
                if (comma == std::string_view::npos)
                    break;
                list.remove_prefix(comma + 1);
            }
        } else if (arg == "--repeat") {
            options.repeat = Whole(value(), arg);
        } else if (arg == "--check-lines") {
            options.checkLines = Whole(value(), arg);
        } else if (arg == "--memory-lines") {
            options.memoryLines = Whole(value(), arg);
        } else if (arg == "--memory-cycles") {
            options.memoryCycles = Whole(value(), arg);
        } else if (arg == "--steady-lines") {
            options.steadyLines = Whole(value(), arg);
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--relaxed") {
            options.relaxed = true;
        } else if (arg == "--program") {
            options.program = value();
        } else if (arg == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            throw Error("unknown option " + std::string(arg) + "; see --help");
        }
    }
    if (options.memoryCycles < 11)
        throw Error("option --memory-cycles needs at least 11");
    return options;
}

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

bool ReportSteady(const Steady& s) {
    std::printf(
        "\nsteady state (%d pending lines; the fastest of the runs; the production server's "
        "Handler_* counters; kept/deleted/inserted as --verbose tells them):\n",
        s.lines);
    std::printf("%-12s %8s %9s %9s %9s %9s %9s   %-20s %s\n", "cycle", "ms", "redo KiB", "write",
                "delete", "update", "tmp_write", "pedidospendientes", "pedidostmp");
    PrintSteady("first", s.first);
    PrintSteady("unchanged", s.unchanged);
    PrintSteady((std::to_string(s.changed) + " changed").c_str(), s.after);

    const auto& u = s.unchanged.writes;
    const bool noRow = u.handlerWrite == 0 && u.handlerDelete == 0;
    const bool littleRedo = u.redoBytes <= kMostUnchangedRedo;
    const double share = Ms(s.unchanged.counts.duration) / Ms(s.first.counts.duration);
    const bool quick = share <= kMostUnchangedShare;
    const auto& a = s.after.writes;
    const long long written = a.handlerWrite + a.handlerDelete;
    const bool few = written <= kMostRowsPerChange * s.changed;
    std::printf(
        "unchanged: no row inserted or deleted %s; redo %.1f KiB (target <= %lld)%s; %.3f of "
        "the first cycle (target <= %.3f)%s\n",
        noRow ? "yes" : "NO", static_cast<double>(u.redoBytes) / 1024.0, kMostUnchangedRedo / 1024,
        littleRedo ? "" : "  over target", share, kMostUnchangedShare,
        quick ? "" : "  over target");
    const double floorShare = Ms(s.unchangedFloor.duration) / Ms(s.firstFloor.duration);
    std::printf(
        "floor: first cycle %.0f ms, unchanged cycle %.0f ms (the ERP reads, both tables read "
        "back, the merges; no write), %.3f of its first; the program's unchanged cycle is %.3f "
        "of the floor's\n",
        Ms(s.firstFloor.duration), Ms(s.unchangedFloor.duration), floorShare,
        Ms(s.unchanged.counts.duration) / Ms(s.unchangedFloor.duration));
    std::printf("%d changed lines: %lld rows inserted and deleted (target <= %lld)%s\n", s.changed,
                written, kMostRowsPerChange * s.changed, few ? "" : "  over target");
    std::fflush(stdout);
    return noRow && littleRedo && quick && few;
}

int Run(const Options& options, const std::string& program) {
    WorkDir work;
    const BenchSetup setup = BenchSetup::FromEnvironment(program, work.Path());
    MysqlLink admin(setup.mysql);
    OdbcLink erp(setup.erpConnection);
    CommitFlush flush(admin, options.relaxed);
    const Links links{admin, erp};
    bool met = true;

    std::printf("zovudevoziz cycle against the floor (raw ODBC row arrays, raw MariaDB client)\n");
    std::printf(
        "server: innodb_flush_log_at_trx_commit=%s; at least %d pairs; target: the median ratio "
        "of a cycle to the floor run right after it <= %.2f; statements <= %lld + 1 per %lld "
        "rows\n\n",
        flush.Now().c_str(), options.repeat, kMostRatio, kFixedStatements, kRowsPerStatement);
    const std::size_t statements = CheckSameStatements(setup, links, options.checkLines);
    std::printf(
        "statements: the program and the floor sent the same %zu statements, byte for "
        "byte (%d pending lines, server general log)\n\n",
        statements, options.checkLines);

    std::printf("%8s %8s %10s %10s %7s %7s %14s %11s %12s\n", "lines", "headers", "cycle ms",
                "floor ms", "best", "median", "row floor ms", "statements", "most allowed");
    std::fflush(stdout);
    for (const int lines : options.lines) {
        const Speed s = MeasureSpeed(setup, links, lines, options.repeat,
                                     [&](const CycleCounts& cycle, const CycleCounts& floor) {
                                         if (options.verbose) {
                                             std::printf("%8s %8s %10.0f %10.1f %7.3f\n", "", "",
                                                         Ms(cycle.duration), Ms(floor.duration),
                                                         Ms(cycle.duration) / Ms(floor.duration));
                                         }
                                     });
        const double cycle = Ms(s.cycle.duration);
        const double floor = Ms(s.floor.duration);
        const double median = Median(s.ratios);
        const long long rows = s.cycle.lines + s.cycle.headers;
        const long long allowed = kFixedStatements + rows / kRowsPerStatement;
        const bool fast = median <= kMostRatio;
        const bool few = s.statements <= allowed;
        met = met && fast && few;
        std::printf("%8d %8lld %10.0f %10.1f %7.3f %7.3f %14.1f %11lld %12lld%s%s\n", s.lines,
                    static_cast<long long>(s.cycle.headers), cycle, floor, cycle / floor, median,
                    Ms(s.rowFloor.duration), s.statements, allowed,
                    fast ? "" : "  ratio over target", few ? "" : "  statements over target");
        std::fflush(stdout);
    }

    met = ReportSteady(MeasureSteady(setup, links, options.steadyLines, options.repeat)) && met;

    const int early = 10;
    const Memory m = MeasureMemory(setup, links, options.memoryLines, early, options.memoryCycles);
    const long growth = m.lateKiB - m.earlyKiB;
    met = met && growth <= kMostGrowthKiB;
    std::printf(
        "\nmemory (%d pending lines, cycles 1 ms apart): VmRSS after cycle %d: %ld KiB, "
        "after cycle %d: %ld KiB, difference %+ld KiB (target <= %ld)%s\n",
        options.memoryLines, early, m.earlyKiB, options.memoryCycles, m.lateKiB, growth,
        kMostGrowthKiB, growth <= kMostGrowthKiB ? "" : "  over target");
    std::printf("\n%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}

}  // namespace

}  // namespace zv::bench

int main(int argc, char** argv) {
    try {
        const auto options = zv::bench::Parse(argc, argv);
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
