// --explain on the servers: an order's road told from both databases and the dry run's cycle,
// with its exit statuses; it writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/db/erp_fixture.h"
#include "tests/e2e/sync_fixture.h"
#include "tests/support/servers.h"
#include "tests/support/text_files.h"

namespace zv::test {
namespace {

// Runs the built program with --explain as a child process and judges it by its exit status, its
// two output streams and the production tables. SyncTest supplies the two databases, the directory
// for the configuration and RunCycles, which makes real changes where a test needs an order
// already copied.
class ExplainTest : public SyncTest {
  protected:
    // An empty config selects the config.ini in the fixture's directory; a test that needs a wrong
    // password or an unreachable ERP passes the path of its own file instead. The order goes
    // through as given, so malformed keys reach the program's own option check.
    app::test::ChildProcess::Result Explain(const std::string& order,
                                            const std::string& config = "") {
        app::test::ChildProcess::Spec spec;
        spec.executable = zv::test::Program();
        spec.args = {"--explain",       order,
                     "--config",        config.empty() ? (dir / "config.ini").string() : config,
                     "--mysql-port",    ServerSetting("ZV_MYSQL_PORT"),
                     "--mysql-library", ServerSetting("ZV_MYSQL_LIBRARY")};
        spec.env = {{"DISPLAY", std::nullopt}, {"NOTIFY_SOCKET", std::nullopt}};
        return app::test::Run(spec);
    }

    // Reads the five production tables in a fixed order, so two results compare table by table.
    // Equal results from before and after a run are how the tests show that explaining an order
    // leaves no row changed.
    std::vector<std::vector<std::string>> Tables() {
        std::vector<std::vector<std::string>> tables;
        for (const char* t :
             {"pedidospendientes", "pedidostmp", "articulos", "pedidos", "lineaspedidos"})
            tables.push_back(Table(t));
        return tables;
    }
};

// Explains an order twice over: first against empty production tables, where each step is an
// addition, then after a real cycle and three ERP edits, where steps become rewrites, removals or
// nothing. Order 990 at the end is the case with nothing pending at all.
TEST_F(ExplainTest, TellsAnOrdersRoadBeforeAndAfterACycleAndWritesNothing) {
    SeedOrderBook();
    const auto before = Tables();
    auto run = Explain("E1/A/2026/1002");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{
                  "order E1/A/2026/1002",
                  "ERP: 1 line in ComPedCli, 1 pending as a cycle reads them; header in "
                  "cabpedcli (customer Carpintería O'Brien)",
                  "  line 1: article TOR-M8, quantity 2.5, served 0, cancelled 0: pending",
                  "pedidospendientes: no line",
                  "pedidostmp: not staged",
                  "pedidos: not there",
                  "lineaspedidos: no line",
                  "the next cycle (tried as --dry-run does, and rolled back):",
                  "  would put line 1 into pedidospendientes",
                  "  would stage the order in pedidostmp",
                  "  would add the article TOR-M8 to articulos",
                  "  would add the order to pedidos",
                  "  would add line 1 to lineaspedidos",
              }));
    EXPECT_EQ(Tables(), before);

    // After a cycle, one line served whole, the customer renamed and an article described anew:
    // the order and its lines stay as they were copied.
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    erp.Run("UPDATE ComPedCli SET servidos = cantidad WHERE codped = 1001 AND linped = 2");
    erp.Run("UPDATE cabpedcli SET nomcli = 'Otro nombre' WHERE codped = 1001");
    erp.Run("UPDATE articulos SET desart = 'Tornillo M8 inox' WHERE codart = 'TOR-M8'");
    // Taken after the cycle, since that run does write. The ERP edits above touch no production
    // table, so the same state must still be there after the explanation.
    const auto copied = Tables();
    run = Explain("E1/A/2026/1001");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    // The indexes below rely on this count: the order, the ERP summary and its two lines, three
    // table lines, lineaspedidos with its two lines, the heading at index 10 and six steps from
    // index 11. ASSERT stops the test before a shorter output could be indexed past its end.
    ASSERT_EQ(lines.size(), 17u) << run.out;
    // The customer shown here comes from the ERP and is already the new name, while the pedidos
    // line further down still shows the one copied earlier.
    EXPECT_EQ(lines[1],
              "ERP: 2 lines in ComPedCli, 1 pending as a cycle reads them; header in "
              "cabpedcli (customer Otro nombre)");
    EXPECT_EQ(lines[3],
              "  line 2: article TUE-M8, quantity 100, served 100, cancelled 0: not pending: "
              "served");
    EXPECT_EQ(lines[4], "pedidospendientes: lines 1 and 2");
    EXPECT_EQ(lines[5], "pedidostmp: staged");
    EXPECT_TRUE(
        lines[6].starts_with("pedidos: fechapedido='2026-12-01', fechaentrega='2026-12-20', "
                             "nomcliente='Talleres Muñoz', "))
        << lines[6];
    EXPECT_EQ(lines[7], "lineaspedidos: 2 lines");
    EXPECT_TRUE(lines[8].starts_with("  line 1: numlinea=10, idart='TOR-M8', cantidad=500, "))
        << lines[8];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.end()),
              (std::vector<std::string>{
                  "  would write line 1 anew in pedidospendientes, as the ERP changed them",
                  "  would take line 2 out of pedidospendientes",
                  "  would write the order anew in pedidostmp, as the ERP changed its header",
                  "  would change the description of the article TOR-M8",
                  "  the order is already in pedidos: a cycle never changes an existing order",
                  "  lines already in lineaspedidos are never changed",
              }))
        << run.out;
    EXPECT_EQ(Tables(), copied);

    // An order whose only line shown is fully served still gives status 0, because the ERP has it;
    // status 4 is kept for an order found in neither database.
    run = Explain("E1/A/2026/990");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("  line 1: article ARA-08, quantity 5, served 5, cancelled 0: not "
                           "pending: served\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(
        run.out.ends_with("  would write nothing for this order\n"
                          "  no line of it is pending as a cycle reads them: a cycle "
                          "does not copy it\n"))
        << run.out;
}

// Lines the line query leaves out, an order without a header, and a value the field rules
// refuse, which fails the whole cycle.
TEST_F(ExplainTest, SaysWhyAnOrderIsNotCopied) {
    SeedOrderBook();
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'B', 2026, 7, 1, 10, 'NO-ART', 3, 0, 0), "
        "('E1', 'B', 2026, 7, 2, 20, 'TOR-M8', 3, 0, 0), "
        "('E1', 'B', 2026, 7, 3, 30, 'TOR-M8', 3, 1, 2), "
        "('E1', 'B', 2026, 7, 4, 40, 'TOR-M8', 3, 0, 0)");
    erp.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'B', 2026, 7, 1, ''), "
        "('E1', 'B', 2026, 7, 4, '')");
    auto run = Explain("E1/B/2026/7");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_GE(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[1],
              "ERP: 4 lines in ComPedCli, 1 pending as a cycle reads them; no header in cabpedcli");
    EXPECT_EQ(lines[2],
              "  line 1: article NO-ART, quantity 3, served 0, cancelled 0: pending, but its "
              "article is not in the ERP's articulos: the line query does not read it");
    EXPECT_EQ(lines[3],
              "  line 2: article TOR-M8, quantity 3, served 0, cancelled 0: pending, but it has "
              "no row in LinPedCli: the line query does not read it");
    EXPECT_EQ(lines[4],
              "  line 3: article TOR-M8, quantity 3, served 1, cancelled 2: not pending: served "
              "and cancelled");
    EXPECT_NE(run.out.find("  would put line 4 into pedidospendientes\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("would add the order"), std::string::npos) << run.out;
    EXPECT_TRUE(
        run.out.ends_with("  without a header in cabpedcli the order is not staged, so "
                          "pedidos does not get it\n"))
        << run.out;

    // A line number beyond what the line table's integer column holds: the line is held back
    // as it is read, the order goes on without it.
    erp.Run("UPDATE ComPedCli SET numlin = 1e12 WHERE codped = 1002");
    run = Explain("E1/A/2026/1002");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The same text has to appear twice, once beside the ERP line and once among the steps of the
    // next cycle. The value is spelled out in full, not as 1e12.
    const std::string refused =
        "sqlpedpendientes: Value 1000000000000 of field 'numlin' is outside the Integer range";
    EXPECT_NE(run.out.find("\n  line 1: article TOR-M8, quantity 2.5, served 0, cancelled 0: "
                           "pending, but the field rules refuse a value of it: " +
                           refused + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n  would hold back line 1 (sqlpedpendientes): " + refused + "\n"),
              std::string::npos)
        << run.out;
    // A refused value costs the order its line and not the whole cycle, so the report must not
    // speak of failure, and the order itself still goes to pedidos.
    EXPECT_EQ(run.out.find("would fail"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("into pedidospendientes"), std::string::npos) << run.out;
    EXPECT_TRUE(
        run.out.ends_with("  would add the order to pedidos\n"
                          "  would hold back line 1 (sqlpedpendientes): " +
                          refused +
                          "\n"
                          "  its lines are held back, but the header query reads its "
                          "header: the order is staged and goes to pedidos without its "
                          "lines\n"))
        << run.out;
}

// The header query does not depend on the article, so it picks up an order that the line query
// leaves empty. The test first reads that forecast and then runs a real cycle to see it come true.
TEST_F(ExplainTest, AHeaderWhoseOnlyLineTheLineQueryLeavesOutGoesToPedidosAlone) {
    SeedOrderBook();
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 1004, '2026-12-03', '2026-12-22', "
        "'Forja Sur', '', '', '', '', '')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1004, 1, 10, 'SIN-ART', 4, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1004, 1, '')");
    const auto run = Explain("E1/A/2026/1004");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{
                  "order E1/A/2026/1004",
                  "ERP: 1 line in ComPedCli, 0 pending as a cycle reads them; header in "
                  "cabpedcli (customer Forja Sur)",
                  "  line 1: article SIN-ART, quantity 4, served 0, cancelled 0: pending, but its "
                  "article is not in the ERP's articulos: the line query does not read it",
                  "pedidospendientes: no line",
                  "pedidostmp: not staged",
                  "pedidos: not there",
                  "lineaspedidos: no line",
                  "the next cycle (tried as --dry-run does, and rolled back):",
                  "  would stage the order in pedidostmp",
                  "  would add the order to pedidos",
                  "  the line query reads no line of it, but the header query reads its header: "
                  "the order is staged and goes to pedidos without its lines",
              }))
        << run.out;

    // A cycle does as told: the order without its line.
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    // Three orders are the two of the order book and 1004. The three lines all belong to the order
    // book, so 1004 has arrived without one.
    EXPECT_EQ(Table("pedidos").size(), 3u);
    EXPECT_EQ(Table("lineaspedidos").size(), 3u);
}

// A site whose lineaspedidos holds quantities as DECIMAL(7,2): the line that does not fit is
// held back, named with the server's own text, and its order's other line goes on; once the
// column is widened, nothing is held back.
TEST_F(ExplainTest, NamesTheLineProductionRefusesAndWhy) {
    SeedOrderBook();
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 1003, '2026-12-03', '2026-12-22', "
        "'Hierros Ebro', '', '', '', '', '')");
    erp.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1003, 1, 10, 'ARA-08', 40, 0, 0), "
        "('E1', 'A', 2026, 1003, 2, 20, 'TUE-M8', 123456.5, 0, 0)");
    erp.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1003, 1, ''), "
        "('E1', 'A', 2026, 1003, 2, '')");
    // Widened again however the test ends.
    struct Widen {
        std::function<void()> widen;
        // The destructor puts the column back on every way out of the test, including the early
        // return of a failed ASSERT, so later tests do not meet the narrow column.
        ~Widen() { widen(); }
    };
    Production("ALTER TABLE lineaspedidos MODIFY cantidad DECIMAL(7,2) NULL");
    // Held by pointer so that the column can be widened in the middle of the test: reset() runs
    // the destructor then, and the empty pointer does nothing more at the end of the scope.
    std::unique_ptr<Widen> narrowed(
        new Widen{[this] { Production("ALTER TABLE lineaspedidos MODIFY cantidad double NULL"); }});
    const auto before = Tables();
    auto run = Explain("E1/A/2026/1003");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    // Keeps the output from the heading of the next cycle onwards. If the heading is missing, the
    // result is empty and the size check below ends the test before next.back() is called.
    const std::vector<std::string> next(std::find(lines.begin(), lines.end(),
                                                  "the next cycle (tried as --dry-run does, and "
                                                  "rolled back):"),
                                        lines.end());
    // TUE-M8 is added for order 1001's line; the row number is the server's.
    ASSERT_EQ(next.size(), 8u) << run.out;
    EXPECT_EQ(std::vector<std::string>(next.begin(), next.end() - 1),
              (std::vector<std::string>{
                  "the next cycle (tried as --dry-run does, and rolled back):",
                  "  would put line 1 into pedidospendientes",
                  "  would stage the order in pedidostmp",
                  "  would add the article ARA-08 to articulos",
                  "  would add the article TUE-M8 to articulos",
                  "  would add the order to pedidos",
                  "  would add line 1 to lineaspedidos",
              }))
        << run.out;
    EXPECT_TRUE(
        next.back().starts_with("  would hold back line 2 (lineaspedidos): SQL Error: Out "
                                "of range value for column 'cantidad' at row "))
        << run.out;
    EXPECT_NE(run.out.find("  line 2: article TUE-M8, quantity 123456.5, served 0, cancelled 0: "
                           "pending\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Tables(), before);

    // Widens the column now, so the second run differs from the first in nothing but the column
    // type and both lines must go through.
    narrowed.reset();
    run = Explain("E1/A/2026/1003");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("hold back"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  would add lines 1 and 2 to lineaspedidos\n"), std::string::npos)
        << run.out;
}

// A site whose pedidos.nomcliente is narrower than the staging table's: the order whose customer
// does not fit is held back whole, its line goes on.
TEST_F(ExplainTest, NamesTheHeaderProductionRefusesAndLetsItsLinesGoOn) {
    SeedOrderBook();
    struct Widen {
        std::function<void()> widen;
        ~Widen() { widen(); }
    };
    // Fourteen characters are just enough for the "Talleres Muñoz" of order 1001, while the
    // "Carpintería O'Brien" of order 1002 needs nineteen. One header of the order book is refused
    // and the other is not.
    Production("ALTER TABLE pedidos MODIFY nomcliente VARCHAR(14) NULL");
    const Widen widen{
        [this] { Production("ALTER TABLE pedidos MODIFY nomcliente VARCHAR(100) NULL"); }};
    const auto run = Explain("E1/A/2026/1002");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    const std::vector<std::string> next(std::find(lines.begin(), lines.end(),
                                                  "the next cycle (tried as --dry-run does, and "
                                                  "rolled back):"),
                                        lines.end());
    ASSERT_EQ(next.size(), 6u) << run.out;
    EXPECT_EQ(next[1], "  would put line 1 into pedidospendientes");
    EXPECT_EQ(next[2], "  would add the article TOR-M8 to articulos");
    // The line is added to lineaspedidos even though pedidos does not get its order, so a line
    // there may stand without a header.
    EXPECT_EQ(next[3], "  would add line 1 to lineaspedidos");
    EXPECT_TRUE(
        next[4].starts_with("  would hold back the order's header (pedidos): SQL Error: "
                            "Data too long for column 'nomcliente' at row "))
        << run.out;
    EXPECT_EQ(next[5],
              "  its header is held back, so the order is neither staged nor added to pedidos; "
              "its lines go on");
}

// An order number beyond production's integers: each of its rows is named with the rule's text,
// and nothing of it is copied.
TEST_F(ExplainTest, AnOrderNumberBeyondTheIntegerRangeIsHeldBackWhole) {
    // 3000000000 is above 2147483647, the largest signed 32-bit integer. The order number is part
    // of the header and of the line, so both are refused.
    SeedOrderBook();
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 3000000000, '2026-12-03', '2026-12-22', "
        "'Grande', '', '', '', '', '')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 3000000000, 1, 10, 'TOR-M8', 1, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 3000000000, 1, '')");
    const auto run = Explain("E1/A/2026/3000000000");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The two texts differ only in the name of the query in front: lines and headers are read
    // separately, and each reading refuses the number for itself.
    const std::string lines =
        "sqlpedpendientes: Value 3000000000 of field 'codped' is outside the Integer range";
    const std::string header =
        "sqlcabpedidos: Value 3000000000 of field 'codped' is outside the Integer range";
    // The last text is wrapped in std::string because the loop deduces one element type for the
    // whole list, and the entries joined with + are strings already.
    for (const std::string& told : {
             "ERP: 1 line in ComPedCli, 0 pending as a cycle reads them; header in cabpedcli "
             "(customer Grande), but the field rules refuse a value of it: " +
                 header + "\n",
             "  line 1: article TOR-M8, quantity 1, served 0, cancelled 0: pending, but the field "
             "rules refuse a value of it: " +
                 lines + "\n",
             "  would hold back line 1 (sqlpedpendientes): " + lines + "\n",
             "  would hold back the order's header (sqlcabpedidos): " + header + "\n",
             std::string("  what a cycle reads of it, the field rules refuse: it holds that back "
                         "and copies nothing of it\n"),
         }) {
        EXPECT_NE(run.out.find(told), std::string::npos) << told << "\n" << run.out;
    }
    EXPECT_EQ(run.out.find("would put line 1 into"), std::string::npos) << run.out;
}

// Quotes and SQL words in a key are compared as plain text: a company called E1' or ''=' matches
// no row, so it ends exactly like the ordinary but absent order 5.
TEST_F(ExplainTest, AnOrderNowhereIsStatus4AndAKeyIsNeverPartOfTheStatement) {
    SeedOrderBook();
    for (const char* order :
         {"E1/A/2026/5", "E1' or ''='/A/2026/1001", "E1/A') or 1=1 --/2026/1001"}) {
        SCOPED_TRACE(order);
        const auto run = Explain(order);
        EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.ends_with("\nneither database has this order\n")) << run.out;
    }
}

// Tells apart a key that is refused (status 2) and a database that cannot be read (status 3). For
// the latter, one of the two servers is made unreadable at a time, so the message has to name the
// right one.
TEST_F(ExplainTest, AServerThatCannotBeReadIsStatus3AndAMalformedKeyStatus2) {
    SeedOrderBook();
    const std::string password = ServerSetting("ZV_MYSQL_PASSWORD");
    // Writes a configuration of host, user, password, a blank line and the ERP line, each ended by
    // CRLF. The temporary stream closes at the end of its statement, so the file is complete
    // before its path is returned. Each call overwrites the same other.ini.
    const auto config = [&](const std::string& pw, const std::string& erpLine) {
        const auto path = dir / "other.ini";
        std::ofstream(path, std::ios::binary) << ServerSetting("ZV_MYSQL_HOST") << "\r\n"
                                              << ServerSetting("ZV_MYSQL_USER") << "\r\n"
                                              << pw << "\r\n\r\n"
                                              << erpLine << "\r\n";
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path.string();
    };
    // The password is right and the ERP line points to port 1 of this machine, so the ERP is the
    // side that fails. The order's heading is already out by then, and nothing follows it.
    auto run = Explain("E1/A/2026/1001", config(password, WithServer(ErpLine(), "127.0.0.1", 1)));
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_EQ(run.out, "order E1/A/2026/1001\n");
    EXPECT_TRUE(run.err.starts_with("zovudevoziz: the ERP could not be read: ")) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;

    run = Explain("E1/A/2026/1001", config("wrong-secret", ErpLine()));
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_TRUE(run.err.starts_with("zovudevoziz: the production database could not be read: "))
        << run.err;
    // The password must show up in neither stream, not even within the server's error text.
    EXPECT_EQ((run.out + run.err).find("wrong-secret"), std::string::npos);

    // In turn: a part missing, a part too many, an empty company, a year that is no number, a
    // fraction, and 9007199254740993, which is 2^53 + 1, the first whole number a double cannot
    // hold exactly.
    for (const char* bad : {"E1/A/2026", "E1/A/2026/1001/1", "/A/2026/1", "E1/A/year/1",
                            "E1/A/2026/1.5", "E1/A/2026/9007199254740993"}) {
        SCOPED_TRACE(bad);
        run = Explain(bad);
        EXPECT_EQ(run.exitCode, 2);
        // Not even the order's heading is printed: the key is refused before any output starts.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("zovudevoziz: option '--explain' needs an order as "
                                       "COMPANY/SERIES/YEAR/NUMBER, such as 1/A/2024/1234, not '") +
                               bad + "'\n");
    }
}

}  // namespace
}  // namespace zv::test
