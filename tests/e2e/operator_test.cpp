// What the built program gives the people who run it: --check and --dry-run as one-shot runs,
// and the metrics file of --metrics-file as Prometheus's textfile collector reads it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/db/erp_fixture.h"
#include "tests/e2e/sync_fixture.h"
#include "tests/support/servers.h"
#include "tests/support/text_files.h"

namespace zv::test {
namespace {

// Starts the built program as its operators do and compares exit status, printed lines and the
// production tables with what the seeded order book should give. Once makes a one-shot run, by
// default on the fixture's config.ini, while Config writes a second file with a password or an ERP
// connection that may be bad. For the metrics, a run of two cycles writes a file, Parse turns its
// text into families, and the last test looks up single samples by their label text. Seeding comes
// before a run wherever the expected figures depend on it.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class OperatorTest : public SyncTest {
  protected:
    // The program once with `options`, headless, against the servers.
    app::test::ChildProcess::Result Once(std::vector<std::string> options,
                                         const std::string& config = "") {
        app::test::ChildProcess::Spec spec;
        spec.executable = zv::test::Program();
        spec.args = std::move(options);
        // An empty `config` selects the config.ini in the test's directory; a path given by the
        // caller replaces it.
        for (const std::string& a :
             {std::string("--config"), config.empty() ? (dir / "config.ini").string() : config,
              std::string("--mysql-port"), ServerSetting("ZV_MYSQL_PORT"),
              std::string("--mysql-library"), ServerSetting("ZV_MYSQL_LIBRARY")}) {
            spec.args.push_back(a);
        }
        spec.env = {{"DISPLAY", std::nullopt},
                    {"WAYLAND_DISPLAY", std::nullopt},
                    {"NOTIFY_SOCKET", std::nullopt}};
        return app::test::Run(spec);
    }

    // Host and user remain those of the test server, so that only the password and the ERP
    // connection vary. The file is other.ini, which leaves the fixture's config.ini alone, and a
    // second call would overwrite the first.
    std::string Config(const std::string& password, const std::string& erpConnection) {
        const auto path = dir / "other.ini";
        std::ofstream(path, std::ios::binary) << ServerSetting("ZV_MYSQL_HOST") << "\r\n"
                                              << ServerSetting("ZV_MYSQL_USER") << "\r\n"
                                              << password << "\r\n\r\n"
                                              << erpConnection << "\r\n";
        // The file holds a password, so it is left readable and writable by its owner alone,
        // whatever the umask gave it.
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path.string();
    }
};

TEST_F(OperatorTest, CheckPassesWithALinePerCheckAndStatus0) {
    SeedOrderBook();
    const auto run = Once({"--check"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const auto lines = Lines(run.out);
    // 18 checks and the closing summary make 19 lines. The assertion is fatal because the code
    // below indexes the first line and takes the last.
    ASSERT_EQ(lines.size(), 19u) << run.out;
    // Stops before the last line, which is the summary and has no "ok" prefix.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with("ok       ")) << lines[i];
    EXPECT_TRUE(lines[0].starts_with("ok       configuration: " + (dir / "config.ini").string() +
                                     " read; production database manufab on " +
                                     ServerSetting("ZV_MYSQL_HOST")));
    EXPECT_TRUE(Has(lines,
                    "ok       sqlpedpendientes: 3 pending lines; every field found, of a "
                    "kind it takes, and every value taken"));
    EXPECT_EQ(lines.back(), "every check passed (18)");
    // A passing check must not have run a cycle: the seeded pending lines are still absent from
    // the production table.
    EXPECT_TRUE(Table("pedidospendientes").empty());
}

TEST_F(OperatorTest, CheckTellsWhatFailsWithStatus3AndNoSecret) {
    // Points the ERP connection at port 1 of the local machine, where no server is expected to
    // answer, so both servers fail in the same run for different reasons.
    const std::string erpDown = WithServer(erp.ConnectionString(), "127.0.0.1", 1);
    auto run = Once({"--check"}, Config("wrong password", erpDown));
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    // Lines are read with at() because their number is only checked further down; output that is
    // too short then throws instead of reading past the end.
    auto lines = Lines(run.out);
    EXPECT_TRUE(
        lines.at(1).starts_with("FAILED   production server: SQL Error: Access denied for user"))
        << run.out;
    EXPECT_TRUE(lines.at(2).starts_with("skipped  production link: not checked")) << run.out;
    EXPECT_TRUE(lines.at(3).starts_with("FAILED   ERP server: ")) << run.out;
    EXPECT_EQ(lines.size(), 19u);
    // The figures add up to the 18 checks: 2 failed, 15 not checked, and the configuration itself,
    // which could be read.
    EXPECT_EQ(lines.back(), "2 of 18 checks failed, 15 not checked");
    EXPECT_EQ(run.out.find("wrong password"), std::string::npos);
    // Searches for a piece of the ERP connection string, which must not be echoed in the error any
    // more than the password.
    EXPECT_EQ(run.out.find("Port=1"), std::string::npos);

    // Without a configuration there is nothing to count, so the output is two lines with no
    // summary, still with status 3.
    run = Once({"--check"}, (dir / "missing.ini").string());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "FAILED   configuration: " + (dir / "missing.ini").string() +
                           ": The specified file was not found\n"
                           "the other checks need the configuration\n");
}

TEST_F(OperatorTest, DryRunPrintsWhatACycleWouldWriteAndWritesNothing) {
    SeedOrderBook();
    // A real cycle fills the production tables first; the dry run then has rows to keep, delete
    // and change.
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    erp.Run("UPDATE articulos SET desart = 'Tuerca M8 inox' WHERE codart = 'TUE-M8'");
    // Serving order 1002 in full takes it off the pending lines: 3 lines and 2 headers become 2
    // lines and 1 header.
    erp.Run("UPDATE ComPedCli SET servidos = cantidad WHERE codped = 1002");
    std::map<std::string, std::vector<std::string>> before;
    for (const char* t :
         {"pedidospendientes", "pedidostmp", "articulos", "pedidos", "lineaspedidos"}) {
        // Taken after the real cycle and before the dry run, so any difference found later comes
        // from the dry run.
        before[t] = Table(t);
    }

    const auto run = Once({"--dry-run", "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto lines = Lines(run.out);
    const std::string node = ServerSetting("ZV_MYSQL_HOST") + ":" + ServerSetting("ZV_MYSQL_PORT");
    // One row kept and one inserted make the 2 pending lines read, and one kept and two deleted
    // make the 3 rows of the earlier cycle.
    const std::vector<std::string> expected = {
        "dry run: no lock taken, one cycle in one transaction, rolled back at its end",
        "2 pending lines and 1 header read from the ERP",
        "a cycle would write this to " + node + ":",
        "pedidospendientes: 1 row kept, 2 deleted, 1 inserted",
        "  - ('E1        ', 'A ', 2026, 1001, 2)",
        "  - ('E1        ', 'A ', 2026, 1002, 1)",
        "  + ('E1        ', 'A ', 2026, 1001, 2)",
        "pedidostmp: 1 row kept, 1 deleted, 0 inserted",
        "  - ('E1        ', 'A ', 2026, 1002)",
        "articulos: 0 rows added, 1 description changed",
        "  ~ ('E1        ', 'TUE-M8')",
        "pedidos: 0 rows added",
        "lineaspedidos: 0 rows added",
    };
    // The extra line is the closing one, whose milliseconds vary; it is matched by a pattern
    // further down.
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
    // Deleted keys come in no particular order.
    std::vector<std::string> got(lines.begin(), lines.end() - 1);
    // Indexes 4 and 5 are the two deleted keys of pedidospendientes. Sorting just these puts 1001
    // before 1002 and still checks the order of everything else.
    std::sort(got.begin() + 4, got.begin() + 6);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(std::regex_match(lines.back(),
                                 std::regex("rolled back after [0-9]+ ms: nothing was written")))
        << lines.back();
    // Compares the contents of the tables, since the message about the rollback proves nothing by
    // itself.
    for (const auto& [table, rows] : before)
        EXPECT_EQ(Table(table), rows) << table;

    // Without --verbose, the counts alone.
    const auto quiet = Once({"--dry-run"});
    EXPECT_EQ(quiet.exitCode, 0);
    // The 14 lines of the verbose run less its 5 key lines: three under pedidospendientes, one
    // under pedidostmp and one under articulos.
    EXPECT_EQ(Lines(quiet.out).size(), 9u) << quiet.out;
}

TEST_F(OperatorTest, ADryRunThatFailsSaysWhyInOneLineWithStatus3) {
    // The production password is right here, so the unreachable ERP is the cause of the failure.
    const auto run =
        Once({"--dry-run"}, Config(ServerSetting("ZV_MYSQL_PASSWORD"),
                                   WithServer(erp.ConnectionString(), "127.0.0.1", 1)));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    const auto lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("zovudevoziz: ")) << lines[0];
}

// One family of the exposition format: its HELP and TYPE, and its samples with their labels.
struct Family {
    // Empty means that the line has not been seen yet; Parse relies on this for help and type to
    // find repeats and wrong order.
    std::string help;
    std::string type;
    // The key is the raw text between the braces, so a lookup must give the labels in the order in
    // which they were written.
    std::map<std::string, double> samples;  // by the text of the labels
};

// Parses the text as Prometheus's text format 0.0.4 has it, failing the test on any line that
// does not fit; a family's HELP and TYPE come before its samples, once each.
std::map<std::string, Family> Parse(const std::string& text) {
    // The text must have at least one character, otherwise an empty help could not stand for "not
    // seen".
    const std::regex help(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) (.+))");
    const std::regex type(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge))");
    // The braces are required, and a backslash takes the next character with it, so an escaped
    // quote does not end a label value. NaN and Inf do not match and are reported as a bad line.
    const std::regex sample(
        R"(([a-zA-Z_:][a-zA-Z0-9_:]*)\{((?:[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\]|\\.)*",?)*)\} ([-+0-9.eE]+))");
    std::map<std::string, Family> families;
    EXPECT_TRUE(text.ends_with("\n"));
    for (const std::string& line : Lines(text)) {
        std::smatch m;
        if (std::regex_match(line, m, help)) {
            EXPECT_EQ(families[m[1]].help, "") << line;
            families[m[1]].help = m[2];
        } else if (std::regex_match(line, m, type)) {
            EXPECT_NE(families[m[1]].help, "") << "TYPE before HELP: " << line;
            EXPECT_EQ(families[m[1]].type, "") << line;
            families[m[1]].type = m[2];
        } else if (std::regex_match(line, m, sample)) {
            // Asked with contains before any operator[], which would add the family and hide the
            // missing HELP.
            EXPECT_TRUE(families.contains(m[1])) << "sample before HELP: " << line;
            EXPECT_NE(families[m[1]].type, "") << "sample before TYPE: " << line;
            char* end = nullptr;
            // A named copy, because strtod needs terminated text and `end` points into it on the
            // lines below.
            const std::string value = m[3];
            families[m[1]].samples[m[2]] = std::strtod(value.c_str(), &end);
            // The pattern also lets through texts such as 1-2, where strtod stops at the second
            // sign; a number must use up the whole text.
            EXPECT_EQ(*end, '\0') << line;
        } else {
            ADD_FAILURE() << "not in the exposition format: " << line;
        }
    }
    return families;
}

TEST_F(OperatorTest, TheMetricsFileAfterEveryCycleIsWhatACollectorReads) {
    SeedOrderBook();
    // A directory of its own, so that the listing at the end shows just what the program left
    // there.
    const auto path = dir / "collector" / "zovudevoziz.prom";
    std::filesystem::create_directories(path.parent_path());
    auto spec = Program(2);
    spec.args.push_back("--metrics-file");
    spec.args.push_back(path.string());
    const auto run = app::test::Run(spec);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto families = Parse(text.str());
    const std::string config = "config=\"" + (dir / "config.ini").string() + "\"";
    for (const auto& [name, family] : families) {
        EXPECT_TRUE(name.starts_with("zovudevoziz_")) << name;
        // Holds both ways: a counter's name must end in _total, and a gauge's must not.
        EXPECT_EQ(name.ends_with("_total"), family.type == "counter") << name;
        for (const auto& [labels, value] : family.samples)
            EXPECT_TRUE(labels.starts_with(config)) << name << labels;
    }
    // `more` starts with a comma because it continues the config label. A missing family or sample
    // gives -1, which none of the expected figures can equal, so an absent sample is not mistaken
    // for 0.
    const auto value = [&](const std::string& name, const std::string& more = "") {
        const auto family = families.find("zovudevoziz_" + name);
        if (family == families.end())
            return -1.0;
        const auto sample = family->second.samples.find(config + more);
        return sample == family->second.samples.end() ? -1.0 : sample->second;
    };
    EXPECT_EQ(value("cycles_total"), 2);
    EXPECT_EQ(value("cycles_failed_total"), 0);
    EXPECT_EQ(value("pending_lines"), 3);
    EXPECT_EQ(value("pending_headers"), 2);
    EXPECT_EQ(value("standby"), 0);
    const std::string rows = ",table=\"pedidospendientes\",operation=\"insert\"";
    // Three inserts over two cycles: the first cycle writes the rows and the second must find them
    // unchanged.
    EXPECT_EQ(value("rows_written_total", rows), 3);
    EXPECT_EQ(value("rows_written_total", ",table=\"lineaspedidos\",operation=\"insert\""), 3);
    // The sample must be present with value 0 even though nothing was deleted.
    EXPECT_EQ(value("rows_written_total", ",table=\"pedidostmp\",operation=\"delete\""), 0);
    const double now = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(value("last_success_timestamp_seconds"), now, 120);
    // Two missing samples would pass this as -1 and -1, but the line above has already pinned the
    // last success to the present.
    EXPECT_GE(value("last_cycle_timestamp_seconds"), value("last_success_timestamp_seconds"));
    EXPECT_GT(value("cycle_duration_seconds"), 0);

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Others need read access, as a collector may run under another account.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        names.insert(entry.path().filename().string());
    // The metrics file must be alone in the directory, with no temporary file left beside it.
    EXPECT_EQ(names, std::set<std::string>{"zovudevoziz.prom"});
}

}  // namespace
}  // namespace zv::test
