// The metrics file: its text in Prometheus's exposition format, what a cycle adds to it, and
// the file kept by --metrics-file.
#include "app/run/metrics.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/run/metrics_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"

namespace zv::app {
namespace {

using ::zv::test::ReadFile;

// One cycle's figures. snapshot and staging hold rows kept, deleted and inserted, and no metric
// carries the kept ones. The duration of 1250 ms reads 1.25 in the file, which counts in seconds.
CycleReport Report() {
    CycleReport r;
    r.lines = 12;
    r.headers = 4;
    r.snapshot = {9, 3, 3, false};
    r.staging = {3, 1, 1, false};
    r.articles = 2;
    r.descriptions = 1;
    r.orders = 1;
    r.orderLines = 3;
    r.duration = std::chrono::milliseconds(1250);
    return r;
}

// Every ending gets the same full report, a failed one too. A test that needs a failure without
// figures has to empty the report itself.
CycleEnd Ended(CycleEnding ending) {
    CycleEnd end;
    end.outcome.report = Report();
    end.ending = ending;
    return end;
}

// Compares the whole text, so the order of the families, their HELP and TYPE lines and the order
// of the labels all count. A new metric or a reworded help text has to be entered here as well.
TEST(MetricsText, EveryFamilyHasItsHelpAndTypeAndEverySampleTheConfigurationLabel) {
    Metrics m;
    // The path holds two quotes and a backslash, which the exposition format wants escaped inside
    // a label value. The C++ literal escapes them too, so the real file name reads plant
    // "2"\x.ini.
    m.config = "/etc/zovudevoziz/plant \"2\"\\x.ini";
    m.cycles = 7;
    m.failed = 2;
    // Ten digits and a half second: printed with a stream's usual six digits, this would come out
    // as 1.7779e+09.
    m.lastCycleEnd = 1777896015.5;
    m.lastSuccess = 1777896005;
    m.standby = true;
    m.heldBack = 2;
    m.holds = 3;
    m.releases = 1;
    // Two equal cycles show which values add up. Rows written double, so 3 deleted become 6 and 2
    // articles become 4, while the pending lines stay at 12 and the duration at 1.25. CountCycle
    // leaves cycles alone: the 7 set above comes out as 7.
    CountCycle(m, Report());
    CountCycle(m, Report());
    const std::string label = R"(config="/etc/zovudevoziz/plant \"2\"\\x.ini")";
    EXPECT_EQ(
        MetricsText(m),
        "# HELP zovudevoziz_last_success_timestamp_seconds Unix time at which the last "
        "cycle that wrote ended without an error (0: none yet).\n"
        "# TYPE zovudevoziz_last_success_timestamp_seconds gauge\n"
        "zovudevoziz_last_success_timestamp_seconds{" +
            label +
            "} 1777896005\n"
            "# HELP zovudevoziz_last_cycle_timestamp_seconds Unix time at which the last cycle "
            "ended, however it ended (0: none yet).\n"
            "# TYPE zovudevoziz_last_cycle_timestamp_seconds gauge\n"
            "zovudevoziz_last_cycle_timestamp_seconds{" +
            label +
            "} 1777896015.5\n"
            "# HELP zovudevoziz_cycle_duration_seconds How long the last cycle that ended "
            "without an error took.\n"
            "# TYPE zovudevoziz_cycle_duration_seconds gauge\n"
            "zovudevoziz_cycle_duration_seconds{" +
            label +
            "} 1.25\n"
            "# HELP zovudevoziz_rows_written_total Rows a cycle wrote to a production table, "
            "by statement, since the program started.\n"
            "# TYPE zovudevoziz_rows_written_total counter\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"pedidospendientes\",operation=\"delete\"} 6\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"pedidospendientes\",operation=\"insert\"} 6\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"pedidostmp\",operation=\"delete\"} 2\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"pedidostmp\",operation=\"insert\"} 2\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"articulos\",operation=\"insert\"} 4\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"articulos\",operation=\"update\"} 2\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"pedidos\",operation=\"insert\"} 2\n"
            "zovudevoziz_rows_written_total{" +
            label +
            ",table=\"lineaspedidos\",operation=\"insert\"} 6\n"
            "# HELP zovudevoziz_pending_lines Pending order lines the last cycle read from the "
            "ERP.\n"
            "# TYPE zovudevoziz_pending_lines gauge\n"
            "zovudevoziz_pending_lines{" +
            label +
            "} 12\n"
            "# HELP zovudevoziz_pending_headers Headers of orders with pending lines the last "
            "cycle read from the ERP.\n"
            "# TYPE zovudevoziz_pending_headers gauge\n"
            "zovudevoziz_pending_headers{" +
            label +
            "} 4\n"
            "# HELP zovudevoziz_cycles_total Cycles run since the program started, failed ones "
            "included.\n"
            "# TYPE zovudevoziz_cycles_total counter\n"
            "zovudevoziz_cycles_total{" +
            label +
            "} 7\n"
            "# HELP zovudevoziz_cycles_failed_total Cycles that ended in an error since the "
            "program started.\n"
            "# TYPE zovudevoziz_cycles_failed_total counter\n"
            "zovudevoziz_cycles_failed_total{" +
            label +
            "} 2\n"
            "# HELP zovudevoziz_standby 1 while another synchroniser holds the production "
            "database and this one writes nothing.\n"
            "# TYPE zovudevoziz_standby gauge\n"
            "zovudevoziz_standby{" +
            label +
            "} 1\n"
            "# HELP zovudevoziz_held_back_rows Pending lines and order headers production or "
            "the value rules refuse, left out of every cycle until they go through.\n"
            "# TYPE zovudevoziz_held_back_rows gauge\n"
            "zovudevoziz_held_back_rows{" +
            label +
            "} 2\n"
            "# HELP zovudevoziz_held_back_total Rows held back for the first time since the "
            "program started.\n"
            "# TYPE zovudevoziz_held_back_total counter\n"
            "zovudevoziz_held_back_total{" +
            label +
            "} 3\n"
            "# HELP zovudevoziz_released_total Held-back rows that went through since the "
            "program started.\n"
            "# TYPE zovudevoziz_released_total counter\n"
            "zovudevoziz_released_total{" +
            label + "} 1\n");
}

// The value of the one sample of `name`.
std::string Sample(const std::string& text, const std::string& name) {
    // The newline ties the match to the start of a line and the brace ends the name, so HELP and
    // TYPE lines, which have the name further in, do not match.
    const std::size_t at = text.find("\n" + name + "{");
    if (at == std::string::npos)
        return "missing";
    const std::size_t value = text.find("} ", at) + 2;
    return text.substr(value, text.find('\n', value) - value);
}

TEST(MetricsFile, CountsEveryCycleAndTellsAFileItCannotWriteOnceAStreak) {
    zv::test::TempDir dir("zv-metrics");
    std::vector<std::string> warnings;
    MetricsFile file((dir / "z.prom").string(), "/etc/z/config.ini",
                     [&](const std::string& text) { warnings.push_back(text); });
    file.Write();
    std::string text = ReadFile(dir / "z.prom");
    EXPECT_EQ(Sample(text, "zovudevoziz_cycles_total"), "0");
    EXPECT_EQ(Sample(text, "zovudevoziz_last_success_timestamp_seconds"), "0");

    SyncState state;
    // The time of the last success comes from the state, not from the ended cycle. The failure
    // below leaves state.last alone, so the metric keeps 1777896005.
    state.last = SyncState::LastCycle{WallClock::from_time_t(1777896005), Report()};
    file.CycleEnded(Ended(CycleEnding::Written), state);
    state.phase = SyncState::Phase::Retrying;
    file.CycleEnded(Ended(CycleEnding::Failed), state);
    text = ReadFile(dir / "z.prom");
    EXPECT_EQ(Sample(text, "zovudevoziz_cycles_total"), "2");
    EXPECT_EQ(Sample(text, "zovudevoziz_cycles_failed_total"), "1");
    EXPECT_EQ(Sample(text, "zovudevoziz_last_success_timestamp_seconds"), "1777896005");
    EXPECT_EQ(Sample(text, "zovudevoziz_pending_lines"), "12");
    EXPECT_EQ(Sample(text, "zovudevoziz_standby"), "0");
    EXPECT_NE(Sample(text, "zovudevoziz_last_cycle_timestamp_seconds"), "0");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "z.prom").c_str(), &st), 0);
    // Others may read the file, so a collector that runs under another account can use it. The
    // mask drops the file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A directory in the way: told once, and once more after a write that worked.
    std::filesystem::remove(dir / "z.prom");
    // A directory under the file's name makes the write fail whoever runs the tests. Taking away
    // permissions would not stop root.
    std::filesystem::create_directories(dir / "z.prom" / "in-the-way");
    state.phase = SyncState::Phase::Standby;
    file.CycleEnded(Ended(CycleEnding::Standby), state);
    file.CycleEnded(Ended(CycleEnding::Standby), state);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "cannot write " + (dir / "z.prom").string() + ": Is a directory");
    std::filesystem::remove_all(dir / "z.prom");
    // This write works and ends the streak. The cycle total then reads 5, that is 2 from before
    // and 3 in standby: the counters live in memory, so the two cycles whose write failed are not
    // lost.
    file.CycleEnded(Ended(CycleEnding::Standby), state);
    EXPECT_EQ(Sample(ReadFile(dir / "z.prom"), "zovudevoziz_standby"), "1");
    EXPECT_EQ(Sample(ReadFile(dir / "z.prom"), "zovudevoziz_cycles_total"), "5");
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::rename(dir / "z.prom", dir / "elsewhere" / "z.prom");
    std::filesystem::create_directories(dir / "z.prom" / "in-the-way");
    // No cycle ends here, yet a plain Write tells its failure in the same way. It opens a new
    // streak, so the second warning comes.
    file.Write();
    EXPECT_EQ(warnings.size(), 2u);
}

// A cycle a cluster rolled back still tells what it read and how long it took, and wrote
// nothing; a failed one leaves the figures of the last cycle that got through.
TEST(MetricsFile, ARolledBackCycleCountsWhatItReadAndNothingWritten) {
    zv::test::TempDir dir("zv-metrics");
    MetricsFile file((dir / "z.prom").string(), "c", [](const std::string&) {});
    SyncState state;
    // The state has no last cycle, so the figures can only come from the report in the ended
    // cycle.
    file.CycleEnded(Ended(CycleEnding::RolledBack), state);
    std::string text = ReadFile(dir / "z.prom");
    EXPECT_EQ(Sample(text, "zovudevoziz_pending_lines"), "12");
    EXPECT_EQ(Sample(text, "zovudevoziz_pending_headers"), "4");
    EXPECT_EQ(Sample(text, "zovudevoziz_cycle_duration_seconds"), "1.25");
    EXPECT_EQ(Sample(text, "zovudevoziz_cycles_failed_total"), "0");
    // Counting the report would give 1 row inserted into pedidostmp and 1 into pedidos, so either
    // sample would match this search. The operation is the last label, which puts the value right
    // after the brace.
    EXPECT_EQ(text.find("operation=\"insert\"} 1"), std::string::npos) << text;

    CycleEnd failed = Ended(CycleEnding::Failed);
    failed.outcome.report = CycleReport{};
    file.CycleEnded(failed, state);
    text = ReadFile(dir / "z.prom");
    EXPECT_EQ(Sample(text, "zovudevoziz_pending_lines"), "12");
    EXPECT_EQ(Sample(text, "zovudevoziz_cycles_failed_total"), "1");
}

HeldRow Held(const char* key) {
    return {HeldRow::Unit::Line, key, "lineaspedidos", "Out of range value for column 'cantidad'",
            WallClock::from_time_t(1777896005)};
}

// The gauge follows the rows held back as the state keeps them (as the driver records each
// cycle's end), through a failure that keeps them and a standby that holds nothing; the counters
// add each hold and each release once.
TEST(MetricsFile, CountsTheRowsHeldBackNowAndEachHoldAndReleaseOnce) {
    zv::test::TempDir dir("zv-metrics");
    MetricsFile file((dir / "z.prom").string(), "c", [](const std::string&) {});
    SyncState state;
    // Plays the end of one cycle and returns the gauge, the holds and the releases as one text.
    // state and file live on between calls, so each expectation builds on the one before and their
    // order matters.
    const auto cycle = [&](CycleEnding ending, std::vector<HeldRow> rows, std::vector<HeldRow> held,
                           std::vector<HeldRow> released) {
        CycleEnd end = Ended(ending);
        // In order: the rows held back now, those held for the first time, those let go.
        end.outcome.heldBack = {std::move(rows), std::move(held), std::move(released)};
        const bool standby = ending == CycleEnding::Standby;
        // Record has to come first: the gauge follows the state, and CycleEnded would otherwise
        // write the rows of the cycle before.
        Record(state, end, standby, WallClock::now(), std::chrono::milliseconds(5));
        file.CycleEnded(end, state);
        const std::string text = ReadFile(dir / "z.prom");
        return Sample(text, "zovudevoziz_held_back_rows") + " " +
               Sample(text, "zovudevoziz_held_back_total") + " " +
               Sample(text, "zovudevoziz_released_total");
    };
    using E = CycleEnding;
    const HeldRow a = Held("E1/A/2026/1004/1");
    const HeldRow b = Held("E1/A/2026/1005/2");
    EXPECT_EQ(cycle(E::Written, {a, b}, {a, b}, {}), "2 2 0");
    // The same rows are held back again but none is new, so the gauge stays at 2 and the counter
    // does not rise.
    EXPECT_EQ(cycle(E::Written, {a, b}, {}, {}), "2 2 0");
    // A failed or rolled-back cycle brings an empty list, which must not be read as no rows held.
    EXPECT_EQ(cycle(E::Failed, {}, {}, {}), "2 2 0");
    EXPECT_EQ(cycle(E::RolledBack, {}, {}, {}), "2 2 0");
    EXPECT_EQ(cycle(E::Written, {b}, {}, {a}), "1 2 1");
    // Standby empties the gauge, but b has not gone through, so the releases stay at 1.
    EXPECT_EQ(cycle(E::Standby, {}, {}, {}), "0 2 1");
    // Row a was released before, so holding it back again counts as a new hold and makes 3.
    EXPECT_EQ(cycle(E::Written, {a}, {a}, {}), "1 3 1");
}

}  // namespace
}  // namespace zv::app
