// The built program, headless, against an ERP schema of its own and the production database:
// whole tables compared after one or more cycles.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/db/production_fixture.h"
#include "tests/e2e/sync_fixture.h"

namespace zv::test {
namespace {

using Rows = std::vector<std::string>;

std::string Pad(const std::string& text, std::size_t width) {
    std::string padded = text;
    // Padding counts characters; the tests pad ASCII-only values.
    padded.resize(std::max(width, text.size()), ' ');
    return padded;
}

std::string Row(std::initializer_list<std::string> values) {
    std::string row;
    for (const auto& v : values)
        row += (row.empty() ? "" : "|") + v;
    return row;
}

Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

const std::string E1 = Pad("E1", 10);
const std::string A = Pad("A", 2);

class CycleTest : public SyncTest {
  protected:
    void SetUp() override {
        SyncTest::SetUp();
        SeedOrderBook();
    }

    static std::string Line(const std::string& order, const std::string& line,
                            const std::string& numlin, const std::string& article,
                            const std::string& quantity, const std::string& description,
                            const std::string& remark) {
        return Row(
            {E1, A, "2026", order, line, numlin, article, quantity, Pad(description, 50), remark});
    }

    Rows FirstLines() {
        return Sorted({Line("1001", "1", "10", "TOR-M8", "500", "Tornillo M8", "Cajas de 100"),
                       Line("1001", "2", "20", "TUE-M8", "100", "Tuerca M8", ""),
                       Line("1002", "1", "10", "TOR-M8", "2.5", "Tornillo M8", "Medio \"kilo\"")});
    }
    Rows FirstHeaders() {
        return Sorted(
            {Row({E1, A, "2026", "1001", "2026-12-01", "2026-12-20", "Talleres Muñoz",
                  "Calle Mayor 1", Pad("46980", 10), Pad("Paterna", 30), Pad("46", 5), "Urgente"}),
             Row({E1, A, "2026", "1002", "2026-12-02", "2026-12-21", "Carpintería O'Brien",
                  "Plaza 2", Pad("31001", 10), Pad("Pamplona", 30), Pad("31", 5), ""})});
    }
};

TEST_F(CycleTest, FirstCycleFillsEveryTable) {
    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    EXPECT_EQ(Table("pedidospendientes"), FirstLines());
    EXPECT_EQ(Table("lineaspedidos"), FirstLines());
    EXPECT_EQ(Table("pedidostmp"), FirstHeaders());
    EXPECT_EQ(Table("pedidos"), FirstHeaders());
    // Only articles that pending lines name; the fourth column empty.
    EXPECT_EQ(Table("articulos"), Sorted({Row({E1, "TOR-M8", Pad("Tornillo M8", 50), ""}),
                                          Row({E1, "TUE-M8", Pad("Tuerca M8", 50), ""})}));
    EXPECT_EQ(Table("lineaspedidostmp"), Rows{});
}

TEST_F(CycleTest, SecondCycleAddsWhatIsNewAndKeepsWhatProductionHas) {
    ASSERT_EQ(RunCycles(1).exitCode, 0);

    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1002, 2, 20, 'ARA-08', 48, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1002, 2, 'Nueva')");
    erp.Run("UPDATE ComPedCli SET servidos = 100 WHERE codped = 1001 AND linped = 2");
    erp.Run("UPDATE articulos SET desart = 'Tornillo M8x40' WHERE codart = 'TOR-M8'");
    erp.Run("UPDATE cabpedcli SET nomcli = 'Talleres Muñoz S.L.' WHERE codped = 1001");
    erp.Run("UPDATE ComPedCli SET cantidad = 600 WHERE codped = 1001 AND linped = 1");
    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Rows snapshot =
        Sorted({Line("1001", "1", "10", "TOR-M8", "600", "Tornillo M8x40", "Cajas de 100"),
                Line("1002", "1", "10", "TOR-M8", "2.5", "Tornillo M8x40", "Medio \"kilo\""),
                Line("1002", "2", "20", "ARA-08", "48", "Arandela 8", "Nueva")});
    EXPECT_EQ(Table("pedidospendientes"), snapshot);
    // The served line stays, the changed quantity does not reach existing lines.
    EXPECT_EQ(Table("lineaspedidos"),
              Sorted({Line("1001", "1", "10", "TOR-M8", "500", "Tornillo M8", "Cajas de 100"),
                      Line("1001", "2", "20", "TUE-M8", "100", "Tuerca M8", ""),
                      Line("1002", "1", "10", "TOR-M8", "2.5", "Tornillo M8", "Medio \"kilo\""),
                      Line("1002", "2", "20", "ARA-08", "48", "Arandela 8", "Nueva")}));
    // Descriptions follow the ERP; the article no pending line names keeps its own.
    EXPECT_EQ(Table("articulos"), Sorted({Row({E1, "ARA-08", Pad("Arandela 8", 50), ""}),
                                          Row({E1, "TOR-M8", Pad("Tornillo M8x40", 50), ""}),
                                          Row({E1, "TUE-M8", Pad("Tuerca M8", 50), ""})}));
    // The changed header shows in the staging table only.
    EXPECT_EQ(Table("pedidos"), FirstHeaders());
    auto staged = Table("pedidostmp");
    ASSERT_EQ(staged.size(), 2u);
    EXPECT_NE(staged[0].find("Talleres Muñoz S.L."), std::string::npos) << staged[0];
}

TEST_F(CycleTest, NoPendingLineWritesNothing) {
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    erp.Run("UPDATE ComPedCli SET servidos = cantidad");
    erp.Run("UPDATE articulos SET desart = 'Cambiada'");

    auto run = RunCycles(3);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Table("pedidospendientes"), FirstLines());
    EXPECT_EQ(Table("pedidostmp"), FirstHeaders());
    EXPECT_EQ(Table("articulos").size(), 2u);
    EXPECT_EQ(Table("articulos")[0].find("Cambiada"), std::string::npos);
}

TEST_F(CycleTest, PendingLinesWithoutHeadersKeepTheStagingTable) {
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    erp.Run("DELETE FROM cabpedcli");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1003, 1, 10, 'ARA-08', 7, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1003, 1, 'Sin cabecera')");

    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Table("pedidostmp"), FirstHeaders());
    EXPECT_EQ(Table("pedidos"), FirstHeaders());
    // Lines are added all the same; an order without a header does not reach `pedidos`.
    EXPECT_EQ(Table("lineaspedidos").size(), 4u);
}

class ValuesTest : public SyncTest {};

TEST_F(ValuesTest, EveryValueArrivesAsTheFieldRulesSay) {
    const std::string longRemark(4000, 'r');
    erp.Run("INSERT INTO articulos VALUES ('E1', 'ŁOŚ-1', NULL)");
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 2.5, '2021-06-21 23:59:59.9996', NULL, "
        "'Łódź \\ ''quoted''', NULL, NULL, NULL, NULL, '" +
        longRemark + "')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 2.5, 3.5, -2.5, 'ŁOŚ-1', 2.5, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 2.5, 3.5, '" + longRemark + "')");

    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Order 2.5 is 2, line 3.5 is 4, line number -2.5 is -2; the remark keeps 100 characters;
    // a NULL description is empty text, not NULL.
    EXPECT_EQ(
        Table("pedidospendientes"),
        Rows{Row({E1, A, "2026", "2", "4", "-2", "ŁOŚ-1", "2.5", "", std::string(100, 'r')})});
    // The date rounds to the next day; a NULL date is 1899-12-30; 8-bit text loses what the
    // code page lacks; the order remark keeps 500 characters.
    EXPECT_EQ(Table("pedidostmp"),
              Rows{Row({E1, A, "2026", "2", "2021-06-22", "1899-12-30", "Lódz \\ 'quoted'", "", "",
                        "", "", std::string(500, 'r')})});
}

class FailureTest : public CycleTest {};

TEST_F(FailureTest, MissingProductionColumnFailsEveryTryAndWritesNothing) {
    Production("alter table pedidospendientes drop column numlinea");
    auto run = RunCycles(3);
    Production("alter table pedidospendientes add column numlinea int not null after idlinped");

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("zovudevoziz: pedpendientes: Field 'numlinea' not found"),
              std::string::npos)
        << run.err;
    // Each of the three cycles failed alike and was tried again; the writes of each were undone.
    EXPECT_EQ(Table("pedidospendientes"), Rows{});
    EXPECT_EQ(Table("lineaspedidos"), Rows{});
}

// Two ERP lines whose line numbers round to the same key: the later one is held back, the
// other one is written, and the cycles go on.
TEST_F(FailureTest, DuplicateKeyDuringTheLineCopyHoldsTheLaterLineBack) {
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1001, 1.4, 11, 'TOR-M8', 1, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1001, 1.4, 'dup')");
    auto run = RunCycles(3);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("failed"), std::string::npos) << run.err;
    // Which of the two comes later is the ERP's order of the rows: one of them stays.
    const Rows snapshot = Table("pedidospendientes");
    ASSERT_EQ(snapshot.size(), 3u);
    const Rows first = FirstLines();
    EXPECT_EQ(Rows(snapshot.begin() + 1, snapshot.end()), Rows(first.begin() + 1, first.end()));
    EXPECT_EQ(snapshot[0].rfind("E1        |A |2026|1001|1|", 0), 0u) << snapshot[0];
    EXPECT_EQ(Table("lineaspedidos"), first);
}

TEST_F(FailureTest, ATriggerRefusingALineRollsTheWholeCycleBack) {
    ASSERT_EQ(RunCycles(1).exitCode, 0);
    // A new order of a new article and a changed description: every table would change.
    erp.Run("INSERT INTO articulos VALUES ('E1', 'CLA-20', 'Clavo 20')");
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 1003, '2026-12-03', '2026-12-22', "
        "'Nuevo', '', '', '', '', '')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1003, 1, 10, 'CLA-20', 9, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1003, 1, 'Refusable')");
    erp.Run("UPDATE articulos SET desart = 'Tornillo M8x40' WHERE codart = 'TOR-M8'");
    const std::vector<std::string> tables = {"pedidospendientes", "pedidostmp", "articulos",
                                             "pedidos", "lineaspedidos"};
    const auto all = [&] {
        std::vector<Rows> state;
        for (const auto& table : tables)
            state.push_back(Table(table));
        return state;
    };
    const auto before = all();

    // The last write of the cycle, the line insert, is the one refused.
    Production(
        "create trigger zv_refuse_line before insert on lineaspedidos for each row "
        "if new.idp = 1003 then signal sqlstate '45000' set message_text = "
        "'Order 1003 is closed on the shop floor'; end if");
    auto refused = RunCycles(3);
    Production("drop trigger zv_refuse_line");

    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_NE(refused.err.find("zovudevoziz: SQL Error: Order 1003 is closed on the shop floor"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(all(), before);

    auto next = RunCycles(1);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(Table("lineaspedidos").size(), 4u);
    EXPECT_EQ(Table("pedidos").size(), 3u);
    EXPECT_EQ(Table("articulos").size(), 3u);
}

// Another program reading the production tables while cycles rebuild them.
class ReaderTest : public CycleTest {
  protected:
    void SetUp() override {
        CycleTest::SetUp();
        // Enough lines for the copies to take a while, in several batches.
        erp.Run(
            "INSERT INTO articulos SELECT 'E1', 'ART-' || g, 'Articulo ' || g "
            "FROM generate_series(1, 50) g");
        erp.Run(
            "INSERT INTO cabpedcli SELECT 'E1', 'B', 2026, g, '2026-12-01', '2026-12-20', "
            "'Cliente ' || g, '', '', '', '', '' FROM generate_series(1, 800) g");
        erp.Run(
            "INSERT INTO ComPedCli SELECT 'E1', 'B', 2026, (g - 1) / 5 + 1, (g - 1) % 5 + 1, "
            "(g - 1) % 5 + 1, 'ART-' || (g % 50 + 1), 10, 0, 0 FROM generate_series(1, 4000) g");
        erp.Run(
            "INSERT INTO LinPedCli SELECT 'E1', 'B', 2026, (g - 1) / 5 + 1, (g - 1) % 5 + 1, "
            "repeat('r', 90) FROM generate_series(1, 4000) g");
    }
};

TEST_F(ReaderTest, SeesOnlyWholeStates) {
    // Its own connection, connected before its thread starts.
    auto connection = ServerConnection();
    connection->Open();
    const auto read = [&] {
        return FirstColumn(*connection,
                           "select concat(count(*), '/', (select count(*) from pedidostmp), '/', "
                           "(select count(*) from lineaspedidos)) as c from pedidospendientes")
            .at(0);
    };
    const std::string empty = read();
    ASSERT_EQ(empty, "0/0/0");

    std::atomic<bool> stop = false;
    std::set<std::string> seen;
    int polls = 0;
    std::thread reader([&] {
        while (!stop) {
            seen.insert(read());
            ++polls;
        }
    });
    auto run = RunCycles(4);
    stop = true;
    reader.join();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string full = read();
    EXPECT_EQ(full, "4003/802/4003");
    EXPECT_GT(polls, 20);
    for (const auto& state : seen)
        EXPECT_TRUE(state == empty || state == full) << "saw " << state;
}

TEST_F(FailureTest, ErpErrorKeepsTheTimerAndALaterCycleSucceeds) {
    erp.Run("ALTER TABLE LinPedCli RENAME TO linpedcli_away");
    app::test::ChildProcess program(Program(3, 300));
    const std::string first = program.WaitForErrorLine();
    erp.Run("ALTER TABLE linpedcli_away RENAME TO LinPedCli");
    auto run = program.Wait();

    EXPECT_NE(first.find("zovudevoziz: "), std::string::npos) << first;
    EXPECT_NE(first.find("linpedcli"), std::string::npos) << first;
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(Table("lineaspedidos"), FirstLines());
}

// Cycles after the first change only what differs; whatever happened in between, both tables end
// as a clear and a full copy would leave them.
class SteadyStateTest : public CycleTest {
  protected:
    void SetUp() override {
        CycleTest::SetUp();
        auto first = RunCycles(1);
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }

    struct Snapshot {
        Rows lines, headers;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Now() { return {Table("pedidospendientes"), Table("pedidostmp")}; }
    // What a full rebuild from the same ERP leaves: both tables emptied, then one cycle.
    Snapshot Rebuilt() {
        Production("delete from pedidospendientes");
        Production("delete from pedidostmp");
        auto run = RunCycles(1);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Now();
    }
    long long Status(const std::string& name) {
        const auto value = Query(
            "select variable_value from information_schema.global_status where variable_name = '" +
            name + "'");
        if (value.empty()) {
            ADD_FAILURE() << "the server has no status counter " << name;
            return -1;
        }
        return std::stoll(value[0]);
    }
    // The --verbose counts of one table, as the program reports them.
    static std::string Counts(const std::string& table, int kept, int deleted, int inserted) {
        return table + " kept " + std::to_string(kept) + ", deleted " + std::to_string(deleted) +
               ", inserted " + std::to_string(inserted) + ";";
    }

    // A statement that puts a table's definition back, run at the end whatever happened.
    void Restore(const std::string& sql) { restore_.push_back(sql); }
    void TearDown() override {
        for (const auto& sql : restore_)
            Production(sql);
        CycleTest::TearDown();
    }

  private:
    std::vector<std::string> restore_;
};

TEST_F(SteadyStateTest, AnUnchangedCycleInsertsAndDeletesNoRow) {
    // Rows written to and deleted from tables, temporary ones aside (Handler_tmp_*). Not
    // Handler_update: the description update hands each named article to the engine, which finds
    // nothing changed and writes nothing.
    const char* counters[] = {"HANDLER_WRITE", "HANDLER_DELETE"};
    std::vector<long long> before;
    for (const char* c : counters)
        before.push_back(Status(c));
    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Status(counters[i]), before[i]) << counters[i];
    EXPECT_NE(run.err.find(Counts("pedidospendientes", 3, 0, 0)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(Counts("pedidostmp", 2, 0, 0)), std::string::npos) << run.err;

    EXPECT_EQ(Table("pedidospendientes"), FirstLines());
    EXPECT_EQ(Table("pedidostmp"), FirstHeaders());
    const auto state = Now();
    EXPECT_EQ(state, Rebuilt());
}

struct ErpChange {
    const char* name;
    std::vector<std::string> statements;
    std::string lines;    // the snapshot's counts in the --verbose line
    std::string headers;  // the staging table's
};

class ErpChangeTest : public SteadyStateTest, public ::testing::WithParamInterface<ErpChange> {};

TEST_P(ErpChangeTest, ChangesOnlyWhatChangedAndEndsAsARebuild) {
    for (const auto& sql : GetParam().statements)
        erp.Run(sql);
    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(GetParam().lines), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(GetParam().headers), std::string::npos) << run.err;
    const auto state = Now();
    EXPECT_EQ(state, Rebuilt());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErpChangeTest,
    ::testing::Values(
        ErpChange{"ServedLine",
                  {"UPDATE ComPedCli SET servidos = 100 WHERE codped = 1001 AND linped = 2"},
                  "pedidospendientes kept 2, deleted 1, inserted 0;",
                  "pedidostmp kept 2, deleted 0, inserted 0;"},
        ErpChange{"ChangedQuantity",
                  {"UPDATE ComPedCli SET cantidad = 600 WHERE codped = 1001 AND linped = 1"},
                  "pedidospendientes kept 2, deleted 1, inserted 1;",
                  "pedidostmp kept 2, deleted 0, inserted 0;"},
        ErpChange{"NewLine",
                  {"INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 1002, 2, 20, 'ARA-08', 48, 0, "
                   "0)",
                   "INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 1002, 2, 'Nueva')"},
                  "pedidospendientes kept 3, deleted 0, inserted 1;",
                  "pedidostmp kept 2, deleted 0, inserted 0;"},
        ErpChange{"RenamedCustomer",
                  {"UPDATE cabpedcli SET nomcli = 'Talleres Muñoz S.L.' WHERE codped = 1001"},
                  "pedidospendientes kept 3, deleted 0, inserted 0;",
                  "pedidostmp kept 1, deleted 1, inserted 1;"},
        // Only the letter case differs, which the tables' collation does not tell apart.
        ErpChange{"CaseOfADescription",
                  {"UPDATE articulos SET desart = 'TORNILLO M8' WHERE codart = 'TOR-M8'"},
                  "pedidospendientes kept 1, deleted 2, inserted 2;",
                  "pedidostmp kept 2, deleted 0, inserted 0;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SteadyStateTest, RowsChangedByAnotherProgramAreSetRight) {
    // Deleted, added, edited in a value, in letter case only and by a trailing blank.
    Production("delete from pedidospendientes where idped = 1002");
    Production("insert into pedidospendientes values ('E9', 'Z', 2026, 1, 1, 1, 'X', 1, 'x', 'y')");
    Production("update pedidospendientes set cantidad = 7 where idped = 1001 and idlinped = 1");
    Production("update pedidospendientes set desart = lower(desart) where idlinped = 2");
    Production("update pedidostmp set nomcliente = upper(nomcliente) where id = 1002");
    Production("update pedidostmp set direnvio = concat(direnvio, ' ') where id = 1001");

    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Table("pedidospendientes"), FirstLines());
    EXPECT_EQ(Table("pedidostmp"), FirstHeaders());
    EXPECT_NE(run.err.find(Counts("pedidospendientes", 0, 3, 3)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(Counts("pedidostmp", 0, 2, 2)), std::string::npos) << run.err;
}

TEST_F(SteadyStateTest, DuplicatesAndKeysEqualOnlyByCollationLeave) {
    Production("alter table pedidospendientes drop primary key");
    Restore("delete from pedidospendientes");
    Restore("alter table pedidospendientes add primary key (ide, ids, idanyo, idped, idlinped)");
    Production("insert into pedidospendientes select * from pedidospendientes where idped = 1002");
    // The same key but for letter case and trailing blanks.
    Production(
        "insert into pedidospendientes select lower(ide), ids, idanyo, idped, idlinped, "
        "numlinea, idart, cantidad, desart, observaciones from pedidospendientes where idped = "
        "1001 and idlinped = 1");
    Production(
        "insert into pedidospendientes select trim(ide), ids, idanyo, idped, idlinped, "
        "numlinea, idart, cantidad, desart, observaciones from pedidospendientes where idped = "
        "1001 and idlinped = 2");

    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Table("pedidospendientes"), FirstLines());
    EXPECT_NE(run.err.find(Counts("pedidospendientes", 2, 4, 1)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("rewritten"), std::string::npos) << run.err;
}

TEST_F(SteadyStateTest, ColumnsThatChangeValuesOnStoreAreRewrittenEveryCycle) {
    // CHAR drops the trailing blanks of "A " and of the descriptions; FLOAT keeps 2.5 exactly.
    Production(
        "alter table pedidospendientes modify ids char(4) not null, modify cantidad float not "
        "null, modify desart char(100)");
    Restore(
        "alter table pedidospendientes modify ids varchar(4) not null, modify cantidad double not "
        "null, modify desart varchar(100)");
    Production("delete from pedidospendientes");
    auto run = RunCycles(2);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The second cycle finds every row different from what it writes, and rewrites it.
    EXPECT_NE(run.err.find("cycle 2: 3 pending lines"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(Counts("pedidospendientes", 0, 3, 3)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("rewritten"), std::string::npos) << run.err;
    const auto state = Now();
    EXPECT_EQ(state, Rebuilt());
    EXPECT_EQ(state.lines.size(), 3u);
}

TEST_F(SteadyStateTest, ATableWithAColumnNoFieldNamesIsRewrittenInFull) {
    Production(
        "alter table pedidostmp add column hecho timestamp(6) not null default "
        "current_timestamp(6)");
    Restore("alter table pedidostmp drop column hecho");
    const auto stamps = [&] { return Query("select cast(hecho as char) from pedidostmp"); };
    Production("update pedidostmp set hecho = '2000-01-01'");

    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("pedidostmp kept 0, deleted 2, inserted 2 (rewritten);"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(Counts("pedidospendientes", 3, 0, 0)), std::string::npos) << run.err;
    for (const auto& stamp : stamps())
        EXPECT_NE(stamp.substr(0, 4), "2000");
}

}  // namespace
}  // namespace zv::test
