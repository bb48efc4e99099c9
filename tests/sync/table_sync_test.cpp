// Bringing a production table to exactly the wanted rows against the private server: what each
// kind of value becomes in the table, which rows are kept, deleted and inserted, and the tables
// that cannot be matched row by row.
#include "sync/table_sync.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "db/ole_date.h"
#include "db/production/mysql_session.h"
#include "db/production/production_transaction.h"
#include "db/production/table_columns.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "sync/key_deletes.h"
#include "sync/row_maker.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"
#include "tests/db/production_fixture.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using test::kPendientesColumns;

// The type test below turns "fechapedido date" into a datetime by searching for that exact text,
// so its spelling and single space matter.
constexpr const char* kPedidosTmpColumns =
    "ide varchar(20) not null, idser varchar(4) not null, anyo int not null, id int not null, "
    "fechapedido date, fechaentrega date, nomcliente varchar(100), direnvio varchar(100), "
    "codpostenvio varchar(10), poblacionenvio varchar(100), provinciaenvio varchar(100), "
    "observaciones varchar(500), primary key (ide, idser, anyo, id)";

// A text key and a text value, copied as they are.
constexpr ColumnMap kKeyValue[] = {
    {"k", Kind::WideString, 100, "k", Kind::WideString, 100, true},
    {"v", Kind::WideString, 100, "v", Kind::WideString, 100, false},
};

// What a sync did, as one line that shows every count when a check fails.
std::string Counts(const TableCounts& c) {
    // ", rewritten" appears only when the flag is set, so an expected text without it also asserts
    // that the table was matched row by row.
    return "kept " + std::to_string(c.kept) + ", deleted " + std::to_string(c.deleted) +
           ", inserted " + std::to_string(c.inserted) + (c.rewritten ? ", rewritten" : "");
}

// A line of the snapshot as the ERP gives it: order E1/A/2024/7.
std::vector<Value> Line(int line, double quantity, std::u16string_view remark = u"") {
    // The values stand in the order of the snapshot's columns, and numbers come as the ERP types
    // them: the year as an integer, the others as doubles. Line(2, 2.5) gives 2.0 for idlinped,
    // 20.0 for the column after it and 2.5 for cantidad. The first four values are fixed, so the
    // line number alone tells two keys apart.
    return {std::u16string(u"E1"),       std::u16string(u"A"),  std::int64_t{2024},       7.0,
            static_cast<double>(line),   line * 10.0,           std::u16string(u"ART-1"), quantity,
            std::u16string(u"Tornillo"), std::u16string(remark)};
}

class TableSyncTest : public test::ProductionTest {
  protected:
    // A target of the test's own over `table`, read by `select` ("select * from <table>" when
    // empty) and cleared by a delete of every row.
    const TargetTable& Target(const std::string& table, std::string_view name,
                              std::span<const ColumnMap> columns, std::string select = "") {
        if (select.empty())
            select = "select * from " + table;
        // The texts are kept by the fixture because the target holds views of them. `columns` is a
        // span and is not kept: the caller's array must live as long as the target is used.
        targets_.push_back({Keep(table),
                            Keep(std::string(name)),
                            Keep(select),
                            Keep("delete from " + table),
                            "erp",
                            "",
                            columns,
                            {}});
        return targets_.back();
    }

    // Rows made from ERP values by the field rules, as a cycle makes them.
    std::unique_ptr<WantedRows> Made(const TargetTable& target,
                                     const std::vector<std::vector<Value>>& rows) {
        // The row width is the target's column count. A value the field rules refuse throws from
        // maker.Row, before a test has anything to pass to Sync, so such a failure cannot have
        // written to the table.
        auto wanted = std::make_unique<WantedRows>(target.columns.size());
        RowMaker maker(target, ansi_, *wanted);
        for (const auto& row : rows)
            maker.Row(row);
        return wanted;
    }

    // Rows given cell by cell, in the form a read of each column gives back.
    static std::unique_ptr<WantedRows> Cells(const std::vector<std::vector<std::string>>& rows) {
        // The first row sets the width, so the rows must be of equal length. at(0) makes an empty
        // list throw instead of reading past the end.
        auto wanted = std::make_unique<WantedRows>(rows.at(0).size());
        for (const auto& row : rows) {
            // One row is built through a single reference: each cell's bytes are appended to it
            // and EndCell marks where the cell ends, which an empty cell needs as well. Commit
            // closes the row after its last cell.
            std::string& building = wanted->Begin();
            for (const std::string& cell : row) {
                building += cell;
                wanted->EndCell();
            }
            wanted->Commit();
        }
        return wanted;
    }

    std::string Sync(const TargetTable& target, const WantedRows& wanted) {
        return Counts(SyncTable(*connection, target, wanted));
    }

    // "idlinped|cantidad|observaciones" of each row of a snapshot table, by line.
    std::vector<std::string> Lines(const std::string& table) {
        // concat_ws leaves out NULL arguments together with their separator. An expected "5|1|"
        // with its last bar therefore shows an empty remark; a NULL one would read "5|1".
        return test::FirstColumn(
            *connection, "select concat_ws('|', idlinped, cantidad, observaciones) from " + table +
                             " order by idlinped");
    }

    // Reads a counter of this session, so other connections to the server do not disturb it. The
    // query is itself a select and leaves Com_insert and Com_delete as they were.
    long long Status(const char* name) {
        return std::stoll(
            Scalar(std::string("select variable_value from information_schema.session_status "
                               "where variable_name = '") +
                   name + "'"));
    }

  private:
    // Returns a view into the stored string, valid until the fixture goes.
    std::string_view Keep(std::string text) { return texts_.emplace_back(std::move(text)); }

    CodePage ansi_{"CP1252"};
    // A deque, because adding at its end leaves references to earlier elements valid. A vector
    // would move its strings as it grows, and a short string keeps its characters inside the
    // object, so views of it would dangle. `targets_` is a deque for the same reason: Target
    // returns a reference into it.
    std::deque<std::string> texts_;
    std::deque<TargetTable> targets_;
};

TEST_F(TableSyncTest, TheProgramsTargetsMatchTheProductionTables) {
    for (const TargetTable* target : {&kSnapshotTable, &kStagingTable}) {
        SCOPED_TRACE(target->name);
        const TableColumns described = DescribeTable(connection->Session(), target->select);
        EXPECT_EQ(described.table, target->table);
        // ASSERT, because the loop below indexes the described columns by the target's positions.
        ASSERT_EQ(described.columns.size(), target->columns.size());
        std::string key;
        for (std::size_t i = 0; i < target->columns.size(); ++i) {
            const ColumnMap& column = target->columns[i];
            EXPECT_EQ(described.columns[i].name, column.target);
            EXPECT_EQ(KindName(described.columns[i].kind), KindName(column.targetKind));
            // Key columns are joined in the target's order and compared with the primary key in
            // its index order, so a key with the right columns in another order fails too.
            if (column.key)
                key.append(key.empty() ? "" : ",").append(column.target);
        }
        // The rows are matched by the table's own primary key, whose index serves the deletes.
        EXPECT_EQ(Scalar("select group_concat(column_name order by ordinal_position) from "
                         "information_schema.key_column_usage where table_schema = 'manufab' "
                         "and constraint_name = 'PRIMARY' and table_name = '" +
                         std::string(target->table) + "'"),
                  key);
    }
}

TEST_F(TableSyncTest, AnEmptyTableIsFilledAndAnUnchangedOneKeptWithoutAWrite) {
    const std::string table = Table("pendientes", kPendientesColumns);
    const TargetTable& target = Target(table, "pedpendientes", kSnapshotTable.columns);
    const auto wanted = Made(target, {Line(1, 1, u"uno"), Line(2, 2.5), Line(3, 3, u"tres")});
    EXPECT_EQ(Sync(target, *wanted), "kept 0, deleted 0, inserted 3");
    EXPECT_EQ(Lines(table), (std::vector<std::string>{"1|1|uno", "2|2.5|", "3|3|tres"}));

    // The counters are read after the filling sync, so what they show next belongs to the second
    // sync alone. They count statements, so even an insert or delete that touched no row would
    // show.
    const long long inserts = Status("Com_insert");
    const long long deletes = Status("Com_delete");
    EXPECT_EQ(Sync(target, *wanted), "kept 3, deleted 0, inserted 0");
    EXPECT_EQ(Status("Com_insert"), inserts);
    EXPECT_EQ(Status("Com_delete"), deletes);
}

TEST_F(TableSyncTest, OnlyTheKeysWhoseRowsChangedAreWritten) {
    const std::string table = Table("pendientes", kPendientesColumns);
    const TargetTable& target = Target(table, "pedpendientes", kSnapshotTable.columns);
    Sync(target, *Made(target, {Line(1, 1, u"same"), Line(2, 1, u"abc"), Line(3, 1, u"qty"),
                                Line(4, 1, u"gone")}));
    // The collation takes "abc" and "ABC" as equal; the bytes do not.
    const auto wanted =
        Made(target, {Line(1, 1, u"same"), Line(2, 1, u"ABC"), Line(3, 2, u"qty"), Line(5, 1)});
    EXPECT_EQ(Sync(target, *wanted), "kept 1, deleted 3, inserted 3");
    EXPECT_EQ(Lines(table), (std::vector<std::string>{"1|1|same", "2|1|ABC", "3|2|qty", "5|1|"}));
}

TEST_F(TableSyncTest, EveryKindOfValueReachesTheTableAsTheRulesWriteItAndReadsBackAsKept) {
    const std::string table = Table("headers", kPedidosTmpColumns);
    const TargetTable& target = Target(table, "pedidostmp", kStagingTable.columns);
    // Day 44368 with 15:30 as its fraction. The target column is a date, so only the day is
    // expected back.
    const double june21 = OleFromCivil({2021, 6, 21, 15, 30});
    const auto wanted = Made(
        target, {{std::u16string(u"E1"), std::u16string(u"A"),
                  std::int64_t{std::numeric_limits<std::int32_t>::min()},
                  double{std::numeric_limits<std::int32_t>::max()}, june21, 0.0, std::u16string(),
                  std::u16string(u"Calle Mayor 1"), std::u16string(u"08001"), Value{},
                  std::u16string(u"08"), std::u16string(u"a\U0001F600b\xD800")},
                 {std::u16string(u"E1"), std::u16string(u"B"), std::int64_t{2024}, 0.0, -1.5,
                  44368.0, std::u16string(u"Núñez"), Value{}, Value{}, Value{}, Value{}, Value{}}});
    EXPECT_EQ(Sync(target, *wanted), "kept 0, deleted 0, inserted 2");

    // The remark is shown in hex so that its bytes can be compared. 613F62EFBFBD is "a", a "?" in
    // place of the character outside the BMP, "b", and the UTF-8 form of U+FFFD in place of the
    // lone surrogate.
    const auto row = [&](const char* series) {
        return Scalar(
            "select concat_ws('|', anyo, id, fechapedido, fechaentrega, nomcliente, direnvio, "
            "poblacionenvio, hex(observaciones)) from " +
            table + " where idser = '" + series + "'");
    };
    // The day alone; an empty text, and a NULL from the ERP, arrive as empty text.
    EXPECT_EQ(row("A"),
              "-2147483648|2147483647|2021-06-21|1899-12-30||Calle Mayor 1||613F62EFBFBD");
    // OLE dates count days from 1899-12-30, and the fraction is the time of day even below zero:
    // -1.5 is noon of 1899-12-29, not a moment on the 28th. The three closing bars show that the
    // NULLs became empty texts, since concat_ws would drop a NULL.
    EXPECT_EQ(row("B"), "2024|0|1899-12-29|2021-06-21|Núñez|||");
    EXPECT_EQ(Scalar("select count(*) from " + table +
                     " where nomcliente is null or direnvio is null or observaciones is null"),
              "0");

    // The cells made from ERP values must equal what a read of the table gives back. Were one form
    // different, such as a date with its time, that row would be deleted and inserted again in
    // each cycle.
    EXPECT_EQ(Sync(target, *wanted), "kept 2, deleted 0, inserted 0");
}

TEST_F(TableSyncTest, NumbersKeepFifteenDigitsAndReadBackAsKept) {
    const std::string table = Table("pendientes", kPendientesColumns);
    const TargetTable& target = Target(table, "pedpendientes", kSnapshotTable.columns);
    // `stored` is what remains of `written` after rounding to fifteen significant digits: 0.1 +
    // 0.2 is 0.30000000000000004 as a double and becomes 0.3, and a third keeps fifteen threes.
    // The large and tiny values check that the exponent survives, down to 5e-324, the smallest
    // double above zero.
    const struct {
        double written;
        double stored;
    } cases[] = {
        {2.5, 2.5},       {0.1, 0.1},
        {1e-7, 1e-7},     {123456.789, 123456.789},
        {-1e300, -1e300}, {0.333333333333333, 0.333333333333333},
        {0, 0},           {-0.0, 0},
        {0.1 + 0.2, 0.3}, {1.0 / 3, 0.333333333333333},
        {1e-300, 1e-300}, {5e-324, 5e-324},
    };
    std::vector<std::vector<Value>> lines;
    // The index serves as the line number, so reading back by idlinped gives the values in the
    // order of the cases.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        lines.push_back(Line(static_cast<int>(i), cases[i].written));
    const auto wanted = Made(target, lines);
    Sync(target, *wanted);
    const auto stored =
        test::FirstColumn(*connection, "select cantidad from " + table + " order by idlinped");
    ASSERT_EQ(stored.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(stored[i]);
        // Both sides are compared as doubles, so it does not matter whether the server shows 1e-7
        // with an exponent or without.
        EXPECT_EQ(std::strtod(stored[i].c_str(), nullptr), cases[i].stored);
    }
    // The rounding is done when the cells are made, so they already equal the stored numbers.
    // Comparing the unrounded third with the stored one would rewrite that line for ever.
    EXPECT_EQ(Sync(target, *wanted),
              "kept " + std::to_string(std::size(cases)) + ", deleted 0, inserted 0");
}

TEST_F(TableSyncTest, ANumberThatIsNotFiniteIsRefusedByNameBeforeAnyWrite) {
    const TargetTable& target =
        Target(Table("pendientes", kPendientesColumns), "pedpendientes", kSnapshotTable.columns);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        // The second line holds the bad number, after a good one. The exception comes from Made,
        // so no sync has begun, and its text names the target and the field instead of the test's
        // own table.
        const auto refused = test::Thrown<Error>([&] { Made(target, {Line(1, 1), Line(2, bad)}); });
        ASSERT_TRUE(refused);
        EXPECT_STREQ(refused->what(), "pedpendientes: Field 'cantidad' holds no finite number");
        EXPECT_EQ(refused->kind(), Error::Kind::BadData);
    }
}

TEST_F(TableSyncTest, TextLongerThanItsColumnIsCut) {
    const std::string table = Table("pendientes", kPendientesColumns);
    const TargetTable& target = Target(table, "pedpendientes", kSnapshotTable.columns);
    // A character outside the BMP whose two halves straddle the cut goes whole.
    const auto wanted = Made(target, {Line(1, 1, std::u16string(100, u'x') + u"y"),
                                      Line(2, 1, std::u16string(99, u'x') + u"\U0001F600")});
    Sync(target, *wanted);
    // The column takes 100. The first text has 101 units and loses the "y". The second has 99 and
    // then a surrogate pair, so a cut at 100 would leave half a character; the pair is dropped and
    // 99 remain.
    EXPECT_EQ(Lines(table), (std::vector<std::string>{"1|1|" + std::string(100, 'x'),
                                                      "2|1|" + std::string(99, 'x')}));
    // The comparison uses the text as cut. With the full text the two rows would differ from the
    // table at each sync.
    EXPECT_EQ(Sync(target, *wanted), "kept 2, deleted 0, inserted 0");
}

// Upper-case digits, as the server's hex() writes them, so the two can be compared as text.
std::string Hex(std::string_view bytes) {
    std::string hex;
    char buffer[3];
    // unsigned char, because a plain char may be signed: the byte C3 of "ñ" would then be widened
    // to FFFFFFC3 and not fit two digits.
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        hex += buffer;
    }
    return hex;
}

// Under both ways the server reads a quoted literal: with backslash escapes, and with quotes
// doubled only (NO_BACKSLASH_ESCAPES, which the client library follows). The texts are keys, so
// that the deletes name them too.
TEST_F(TableSyncTest, HostileTextArrivesAsWrittenAndDeletesByItsExactKey) {
    for (const std::string mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        if (!mode.empty()) {
            // The mode is added to those in force and stays for the rest of the session, so the
            // run with backslash escapes has to come first.
            Run("set session sql_mode = concat(@@sql_mode, '," + mode + "')");
            ASSERT_NE(Scalar("select @@session.sql_mode").find(mode), std::string::npos);
        }
        const std::string base = mode.empty() ? "texts" : "texts_nbe";
        // A table that only the quoted texts name in a drop statement; if one of them ended its
        // literal early, this table would be gone.
        const std::string victim = Table(base + "_victim", "k int");
        const std::string table = Table(base, "k varchar(100), v varchar(100)");
        // Each mode has its own trap. With backslash escapes, doubling only the quote of "x\')"
        // gives \'' where the backslash takes the first quote and the second ends the literal.
        // Without them, writing \' ends the literal at once, since the backslash is plain text.
        // The text with a NUL is given its length, 10, because a conversion from the bare literal
        // would stop after "nul".
        const std::string keys[] = {
            "O'Brien",
            "''",
            "back\\slash\\",
            "\\'",
            "\"double\"",
            std::string("nul\0inside", 10),
            "line1\nline2\r\nline3\r",
            "ñ Ñ á é í ó ú ü €",
            "x'); drop table articulos; --",
            "x'); drop table " + victim + "; --",
            "x\\'); drop table " + victim + "; --",
            "%_ \x1A \t `ident`",
        };
        std::vector<std::vector<std::string>> first;
        std::vector<std::vector<std::string>> second;
        for (const std::string& key : keys) {
            first.push_back({key, "1"});
            second.push_back({key, "2"});
        }
        const TargetTable& target = Target(table, "texts", kKeyValue);
        EXPECT_EQ(Sync(target, *Cells(first)), "kept 0, deleted 0, inserted 12");
        // Looks for the key by its bytes in hex, so this query depends neither on quoting nor on
        // the collation.
        for (const std::string& key : keys) {
            SCOPED_TRACE(Hex(key));
            EXPECT_EQ(
                Scalar("select count(*) from " + table + " where hex(k) = '" + Hex(key) + "'"),
                "1");
        }
        EXPECT_EQ(Sync(target, *Cells(first)), "kept 12, deleted 0, inserted 0");
        // Only the value changes, so each of the 12 rows has to be deleted by its key before it is
        // inserted again. A key quoted wrongly in the delete would miss its row and change these
        // counts or the values read next.
        EXPECT_EQ(Sync(target, *Cells(second)), "kept 0, deleted 12, inserted 12");
        EXPECT_EQ(Scalar("select group_concat(distinct v) from " + table), "2");
        EXPECT_EQ(Scalar("select count(*) from " + victim), "0");  // still there
    }
}

// A German locale built into a directory of its own, in force while the object lives.
class CommaLocale {
  public:
    // Each early return leaves active_ false, and the test then skips instead of failing on a
    // machine that cannot build the locale.
    CommaLocale()
        : dir_(std::filesystem::temp_directory_path() /
               ("zv-locale-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
            return;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (dir_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        ::setenv("LOCPATH", dir_.c_str(), 1);
        // glibc looks in LOCPATH for compiled locales, so the variable has to be set before this
        // call.
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Also runs when the locale never came into force, since the directory is made in either case.
    // "C" is the locale a program starts in; it is restored so that later tests format numbers
    // with a point.
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        std::filesystem::remove_all(dir_);
    }
    // A copy would reset the locale and remove the directory while the other object still relies
    // on them.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool Active() const { return active_; }

  private:
    std::filesystem::path dir_;
    bool active_ = false;
};

TEST_F(TableSyncTest, AQuantityIsSentWithAPointUnderACommaLocale) {
    // In force until the test ends, so it covers making the cells, sending them and reading them
    // back.
    const CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "localedef or the de_DE locale source is missing";
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 2.5);
    ASSERT_STREQ(shown, "2,5");  // the locale really writes a comma

    const std::string table = Table("pendientes", kPendientesColumns);
    const TargetTable& target = Target(table, "pedpendientes", kSnapshotTable.columns);
    const auto wanted = Made(target, {Line(1, 2.5), Line(2, 1234567.125)});
    Sync(target, *wanted);
    // Both quantities are exact in binary and have fewer than fifteen digits, so a difference here
    // can only come from the decimal sign.
    EXPECT_EQ(Scalar("select group_concat(cantidad order by idlinped) from " + table),
              "2.5,1234567.125");
    // The reading side is covered as well: a stored 2.5 taken apart by the locale's rules would
    // stop at the point and no longer match the row wanted.
    EXPECT_EQ(Sync(target, *wanted), "kept 2, deleted 0, inserted 0");
}

TEST_F(TableSyncTest, ColumnsTheTargetDoesNotNameTakeTheirDefaultsAndTheTableIsRewritten) {
    // Three ways for a column to be filled without being named: a default, NULL, and a counter the
    // server advances.
    const std::string table =
        Table("pendientes", std::string(kPendientesColumns) +
                                ", extra varchar(10) default 'def', extra2 int, "
                                "counter int not null auto_increment, unique key (counter)");
    const TargetTable& target = Target(table, "pedpendientes", kSnapshotTable.columns);
    const auto wanted = Made(target, {Line(1, 1, u"r")});
    EXPECT_EQ(Sync(target, *wanted), "kept 0, deleted 0, inserted 1, rewritten");
    EXPECT_EQ(Scalar("select concat_ws('/', observaciones, extra, coalesce(extra2, 'null'), "
                     "counter) from " +
                     table),
              "r/def/null/1");
    // Such rows cannot be matched: the defaults may be other now.
    EXPECT_EQ(Sync(target, *wanted), "kept 0, deleted 1, inserted 1, rewritten");
    // One row shows that the old one was cleared first. The counter is not compared, since
    // auto_increment goes on after a delete.
    EXPECT_EQ(Scalar("select count(*) from " + table), "1");
}

// In both cases the whole table is cleared and filled again. In the "null" case the stored row a|1
// is also a wanted one, yet it is deleted and inserted with the rest: kept 0, deleted 2, inserted
// 2.
TEST_F(TableSyncTest, KeysTheDeletesCannotMatchExactlyHaveTheTableRewritten) {
    const struct {
        const char* name;
        const char* columns;
        const char* stored;
        ColumnMap key;
        std::vector<std::vector<std::string>> wanted;
        const char* counts;
    } cases[] = {
        // A NULL key matches nothing.
        {"null",
         "k varchar(10), v varchar(10)",
         "(NULL, 'old'), ('a', '1')",
         {"k", Kind::WideString, 10, "k", Kind::WideString, 10, true},
         {{"a", "1"}, {"b", "2"}},
         "kept 0, deleted 2, inserted 2, rewritten"},
        // A single-precision column reads back as 0.1 but holds another number than 0.1.
        {"float",
         "k float, v varchar(10)",
         "(0.1, 'old')",
         {"k", Kind::Float, 0, "k", Kind::Float, 0, true},
         {{"0.5", "new"}},
         "kept 0, deleted 1, inserted 1, rewritten"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = Table(c.name, c.columns);
        Run("insert into " + table + " values " + c.stored);
        const ColumnMap columns[] = {c.key, kKeyValue[1]};
        const TargetTable& target = Target(table, c.name, columns);
        EXPECT_EQ(Sync(target, *Cells(c.wanted)), c.counts);
        std::string rows;
        // Builds the expected text from the wanted rows, which the cases list in the order of v,
        // as the query sorts them.
        for (const auto& row : c.wanted)
            rows.append(rows.empty() ? "" : ",").append(row[0]).append("|").append(row[1]);
        EXPECT_EQ(Scalar("select group_concat(concat_ws('|', k, v) order by v) from " + table),
                  rows);
    }
}

TEST_F(TableSyncTest, ATableThatDoesNotSuitTheTargetFailsBeforeAnyWrite) {
    const std::string noLine = Table(
        "noline",
        "ide varchar(20), ids varchar(4), idanyo int, idped int, idlinped int, "
        "idart varchar(40), cantidad double, desart varchar(100), observaciones varchar(100)");
    Run("insert into " + noLine + " (ide) values ('kept')");
    const TargetTable& lines = Target(noLine, "pedpendientes", kSnapshotTable.columns);
    EXPECT_EQ(test::ThrownText<Error>([&] { Sync(lines, *Made(lines, {Line(1, 1)})); }),
              "pedpendientes: Field 'numlinea' not found");
    // The row put in beforehand is still there alone, so the sync stopped before its delete as
    // well as its insert.
    EXPECT_EQ(Scalar("select group_concat(ide) from " + noLine), "kept");

    std::string columns = kPedidosTmpColumns;
    // 16 is the length of "fechapedido date"; the rest of the definition stays as it is.
    columns.replace(columns.find("fechapedido date"), 16, "fechapedido datetime");
    const std::string withTime = Table("withtime", columns);
    const TargetTable& headers = Target(withTime, "pedidostmp", kStagingTable.columns);
    // No rows are wanted, and the kinds are still checked: a table of the wrong form is refused
    // even when there is nothing to insert.
    EXPECT_EQ(test::ThrownText<Error>([&] { Sync(headers, *Made(headers, {})); }),
              "pedidostmp: Type mismatch for field 'fechapedido', expecting: Date actual: "
              "DateTime");

    // Names are matched whatever their letter case; kinds exactly.
    const std::string pair = Table("pair", "k int, T varchar(5)");
    const ColumnMap upper[] = {{"K", Kind::Integer, 0, "k", Kind::Integer, 0, true},
                               {"t", Kind::WideString, 5, "t", Kind::WideString, 5, false}};
    EXPECT_EQ(Sync(Target(pair, "pair", upper), *Cells({{"1", "x"}})),
              "kept 0, deleted 0, inserted 1");
    // The name matches this time and the kind does not: the column is an integer and the target
    // expects text.
    const ColumnMap wrong[] = {{"k", Kind::WideString, 5, "k", Kind::WideString, 5, true}};
    EXPECT_EQ(test::ThrownText<Error>([&] { Sync(Target(pair, "check", wrong), *Cells({{"2"}})); }),
              "check: Type mismatch for field 'k', expecting: WideString actual: Integer");
    // Still the one row of the earlier sync; neither was it deleted nor was "2" inserted.
    EXPECT_EQ(Scalar("select count(*) from " + pair), "1");
}

TEST_F(TableSyncTest, NamesThatNeedQuotingStillTakeRowsAndDeleteByKey) {
    // In another order than the target's, too.
    const std::string table = Table("quoted", "`Desc` date, `my col` varchar(10), `order` int");
    // A reserved word, a name with a blank, and a reserved word in another letter case. The table
    // has them as date, text, number and the target as number, text, date, so values placed by
    // position would land in the wrong columns.
    const ColumnMap columns[] = {
        {"order", Kind::Integer, 0, "o", Kind::Integer, 0, true},
        {"my col", Kind::WideString, 10, "m", Kind::WideString, 10, false},
        {"desc", Kind::Date, 0, "d", Kind::DateTime, 0, false},
    };
    const TargetTable& target = Target(table, "quoted", columns);
    EXPECT_EQ(Sync(target, *Made(target, {{std::int64_t{5}, std::u16string(u"v"), 44368.0}})),
              "kept 0, deleted 0, inserted 1");
    EXPECT_EQ(Scalar("select concat(`order`, `my col`, `Desc`) from " + table), "5v2021-06-21");
    // Only the text changes, so the old row is found and deleted by the quoted key column `order`
    // with the value 5.
    EXPECT_EQ(Sync(target, *Made(target, {{std::int64_t{5}, std::u16string(u"w"), 44368.0}})),
              "kept 0, deleted 1, inserted 1");
    EXPECT_EQ(Scalar("select concat(`order`, `my col`, `Desc`) from " + table), "5w2021-06-21");
}

TEST_F(TableSyncTest, AResultThatIsNotOneTablesColumnsTakesNoRows) {
    const std::string table = Table("computed", "k int");
    Run("insert into " + table + " values (1)");
    const ColumnMap columns[] = {{"k", Kind::Integer, 0, "k", Kind::Integer, 0, true}};
    // j is computed and has no table column behind it, so the result is refused although k, the
    // one column the target names, is a plain one.
    const TargetTable& target =
        Target(table, "computed", columns, "select k, k + 1 as j from " + table);
    {
        ProductionTransaction transaction(*connection);
        EXPECT_EQ(test::ThrownText<Error>([&] { Sync(target, *Cells({{"2"}})); }),
                  "computed: Cannot modify a read-only dataset");
    }
    // Read after the inner block has ended the transaction: the old row 1 is there and the wanted
    // 2 is not.
    EXPECT_EQ(Scalar("select group_concat(k) from " + table), "1");
}

// Keys never sent are a caller's mistake that would otherwise keep rows meant to go; keys
// abandoned while an exception unwinds go with their transaction.
TEST_F(TableSyncTest, KeysNeverSentEndTheProcessUnlessAnExceptionUnwinds) {
    const std::string table = Table("unsent_keys", "k int primary key");
    Run("insert into " + table + " values (1)");
    const StoredCell key[] = {"1"};
    // One key does not fill a batch, so it is still waiting when the block ends and the destructor
    // runs. EXPECT_DEATH runs the block in a child process and compares the message it leaves, so
    // the test itself goes on.
    EXPECT_DEATH(
        {
            auto own = test::ServerConnection();  // the child's own session, not the test's
            KeyDeletes deletes(*own, table, {{"k", Kind::Integer}});
            deletes.Add(key);
        },
        "programming error: a KeyDeletes was destroyed with keys never sent");

    // The same unsent key, but the destructor now runs while the exception unwinds. Ending the
    // process here would hide the real error, so the exception must reach the caller.
    EXPECT_THROW(
        {
            KeyDeletes deletes(*connection, table, {{"k", Kind::Integer}});
            deletes.Add(key);
            throw Error("the cycle failed");
        },
        Error);
    // The row with key 1 is still there: neither block sent its delete, not even while being
    // destroyed.
    EXPECT_EQ(Scalar("select count(*) from " + table), "1");
}

}  // namespace
}  // namespace zv
