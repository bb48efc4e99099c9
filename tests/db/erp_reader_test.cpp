// ERP queries read against the ERP stand-in: the fields bound to the result's columns, every row
// handed over once, and failures reported with the kind the caller acts on.
#include "db/erp/erp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/erp/erp_connection.h"
#include "db/ole_date.h"
#include "db/text.h"
#include "platform/error.h"
#include "sync/row_maker.h"
#include "sync/target_table.h"
#include "tests/db/erp_fixture.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using ReadRow = std::vector<Value>;

// A Value holds one alternative, and values of different alternatives are not equal; Text, Whole
// and a bare double each pick the one a field must arrive in. Value{} stands for NULL.
Value Text(std::u16string text) {
    return text;
}

Value Padded(std::u16string text, std::size_t width) {
    text.resize(width, u' ');
    return text;
}

Value Whole(std::int64_t n) {
    return n;
}

double At(int year, int month, int day, int hour = 0, int minute = 0) {
    return OleFromCivil({year, month, day, hour, minute, 0, 0});
}

// Keeps the rows it is given, as the sink of a cycle does, and counts what it heard.
struct Collected : ErpRowSink {
    // A span owns nothing, so the values are copied to outlive the call. given rises with each row
    // and is not reset, unlike rows.
    void Row(std::span<const Value> values) override {
        rows.emplace_back(values.begin(), values.end());
        ++given;
    }
    // The rows given so far are void, since the reader begins again from the first one. Without
    // the clear, rows from before the restart would be there twice.
    void Restart() override {
        rows.clear();
        ++restarts;
    }
    std::vector<ReadRow> rows;
    std::size_t given = 0;  // restarts included
    int restarts = 0;
};

// The value of a target's ERP field in a row read for the target.
const Value& Of(const ReadRow& row, const TargetTable& target, std::string_view source) {
    // A row has its values in the order of the fields it was read for, so a column's index in the
    // target is also its index in the row. This holds only for rows read with SourceFields of the
    // same target. If several columns share the source, the first one is taken.
    for (std::size_t i = 0; i < target.columns.size(); ++i) {
        if (target.columns[i].source == source)
            return row.at(i);
    }
    throw std::logic_error("no field " + std::string(source));
}

// Tests against the ERP stand-in, each in a schema of its own; the queries run as they are
// declared, unqualified names resolving to the schema's tables.
class ErpReaderTest : public ::testing::Test {
  protected:
    ErpReaderTest() { erp.ConnectionString(schema.ConnectionString()); }

    // Order 100 of series A: line 1 pending, line 2 fully served and cancelled, line 3
    // pending with an unknown article. Order 101: pending, no line remark. Order 102: one line
    // with no quantity and one with served NULL. Order 100 of series B: pending.
    void Fill() {
        schema.Create();
        schema.Run(
            "INSERT INTO articulos VALUES ('E1', 'ART1', U&'Tornillo \\00F1'), "
            "('E1', 'ART2', 'Tuerca')");
        schema.Run(
            "INSERT INTO ComPedCli VALUES "
            "('E1', 'A', 2024, 100, 1, 10, 'ART1', 5, 1, 0), "
            "('E1', 'A', 2024, 100, 2, 20, 'ART1', 3, 2, 1), "
            "('E1', 'A', 2024, 100, 3, NULL, 'NOART', 2, 0, 0), "
            "('E1', 'A', 2024, 101, 1, 30, 'ART2', 4, 0, 0), "
            "('E1', 'A', 2024, 102, 1, 40, 'ART1', 0, 0, 0), "
            "('E1', 'A', 2024, 102, 2, 50, 'ART1', 5, NULL, 0), "
            "('E1', 'B', 2024, 100, 1, NULL, 'ART2', 1.5, 0, 0)");
        // A missing row and a NULL remark are different cases: without a row here order 101 gives
        // no pending line, while series B's row with NULL gives a line whose ObsLin is NULL.
        schema.Run(
            "INSERT INTO LinPedCli VALUES "
            "('E1', 'A', 2024, 100, 1, U&'l\\00EDnea \\00F1'), ('E1', 'A', 2024, 100, 2, 'x'), "
            "('E1', 'A', 2024, 100, 3, 'y'), ('E1', 'B', 2024, 100, 1, NULL), "
            "('E1', 'A', 2024, 102, 1, 'z'), ('E1', 'A', 2024, 102, 2, 'z')");
        schema.Run(
            "INSERT INTO cabpedcli VALUES "
            "('E1', 'A', 2024, 100, '2021-06-21 15:30:00', NULL, U&'Cliente \\00F1', "
            "'C/ Mayor 1', '28001', 'Madrid', '28', U&'Entregar \\+01F600'), "
            "('E1', 'B', 2024, 100, '2021-06-21 09:00:00', '2021-07-01 08:00:00', 'Otro', NULL, "
            "NULL, NULL, NULL, NULL), "
            "('E1', 'A', 2024, 101, NULL, NULL, 'Tercero', '', '', '', '', ''), "
            "('E1', 'A', 2024, 102, NULL, NULL, 'Nadie', '', '', '', '', '')");
    }

    // Reads the ERP query of `target` for the fields its columns are made from.
    std::size_t Read(const TargetTable& target, Collected& sink) {
        const std::vector<ErpField> fields = SourceFields(target);
        return ReadErpQuery(erp, {target.erpName, target.erpQuery}, fields, sink);
    }
    std::size_t Read(const ErpQueryText& query, std::span<const ErpField> fields, Collected& sink) {
        return ReadErpQuery(erp, query, fields, sink);
    }

    // The failure of reading `query`; nothing reaches the sink.
    Error Failure(const ErpQueryText& query, std::span<const ErpField> fields) {
        Collected sink;
        // Thrown gives the caught Error or nothing. If the read succeeds, the substitute text
        // below makes the caller's comparison fail readably instead of stopping on an empty
        // optional.
        const auto error = test::Thrown<Error>([&] { Read(query, fields, sink); });
        EXPECT_EQ(sink.given, 0u);
        return error.value_or(Error("(nothing thrown)"));
    }
    Error Failure(const TargetTable& target) {
        const std::vector<ErpField> fields = SourceFields(target);
        return Failure({target.erpName, target.erpQuery}, fields);
    }

    // The server process behind the connection's session.
    std::int64_t Session() {
        // The process id identifies the session: PostgreSQL serves each connection with a process
        // of its own, so the same id before and after a step means that the connection was kept.
        // The read goes through erp and opens it if it was closed.
        static constexpr ErpField kPid[] = {{"pid", Kind::Integer}};
        Collected sink;
        EXPECT_EQ(Read({"session", "SELECT pg_backend_pid() AS pid"}, kPid, sink), 1u);
        return std::get<std::int64_t>(sink.rows.at(0).at(0));
    }

    // Outlives erp, because members are destroyed in reverse order: the connection object under
    // test goes first, and only then does the schema drop the tables its session was reading.
    test::ErpSchema schema;
    ErpConnection erp{"FreeTDS", test::kErpDeadlines};
};

TEST_F(ErpReaderTest, PendingLinesComeWithTheirArticleAndRemark) {
    Fill();
    ASSERT_FALSE(erp.Connected());
    Collected sink;
    EXPECT_EQ(Read(kSnapshotTable, sink), 2u);
    EXPECT_TRUE(erp.Connected()) << "reading opens the connection and leaves it open";
    EXPECT_EQ(sink.restarts, 0);
    ASSERT_EQ(sink.rows.size(), 2u);
    std::ranges::sort(sink.rows, [](const ReadRow& a, const ReadRow& b) {
        return Of(a, kSnapshotTable, "codser") < Of(b, kSnapshotTable, "codser");
    });

    // In the order of the fields, as the driver delivers them.
    EXPECT_EQ(sink.rows[0], (ReadRow{Text(u"E1        "), Text(u"A "), Whole(2024), 100.0, 1.0,
                                     10.0, Text(u"ART1"), 5.0, Padded(u"Tornillo \u00F1", 50),
                                     Text(u"l\u00EDnea \u00F1")}));
    // numlin and ObsLin were inserted as NULL and must arrive as Value{}, not as 0 or an empty
    // text.
    EXPECT_EQ(sink.rows[1], (ReadRow{Text(u"E1        "), Text(u"B "), Whole(2024), 100.0, 1.0,
                                     Value{}, Text(u"ART2"), 1.5, Padded(u"Tuerca", 50), Value{}}))
        << "NULLs arrive as NULL";
}

TEST_F(ErpReaderTest, HeadersOfPendingOrdersComeOnceByCompanyAndNumber) {
    Fill();
    Collected sink;
    EXPECT_EQ(Read(kStagingTable, sink), 3u);
    ASSERT_EQ(sink.rows.size(), 3u);
    const auto field = [&](std::size_t row, std::string_view name) -> const Value& {
        return Of(sink.rows[row], kStagingTable, name);
    };
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(field(r, "codemp"), Text(u"E1        "));
        EXPECT_EQ(field(r, "codeje"), Whole(2024));
    }
    EXPECT_EQ(field(0, "codped"), Value(100.0));
    EXPECT_EQ(field(1, "codped"), Value(100.0));
    EXPECT_EQ(field(2, "codped"), Value(101.0));
    EXPECT_EQ(field(2, "codser"), Text(u"A "));

    // The rows are expected in order of number but not of series, so the two of order 100 may come
    // either way round. If row 0 is series B, a becomes 1 and b becomes 0.
    const std::size_t a = field(0, "codser") == Text(u"A ") ? 0 : 1;
    const std::size_t b = 1 - a;
    EXPECT_EQ(field(b, "codser"), Text(u"B ")) << "one row per series of order 100";
    EXPECT_EQ(field(a, "fecped"), Value(At(2021, 6, 21, 15, 30)));
    EXPECT_EQ(field(a, "fecser"), Value{});
    EXPECT_EQ(field(a, "nomcli"), Text(u"Cliente \u00F1"));
    EXPECT_EQ(field(a, "DirEnvio"), Text(u"C/ Mayor 1"));
    EXPECT_EQ(field(a, "CpoEnvio"), Text(u"28001     "));
    EXPECT_EQ(field(a, "PobEnvio"), Padded(u"Madrid", 30));
    EXPECT_EQ(field(a, "CodProvincia"), Text(u"28   "));
    EXPECT_EQ(field(a, "observaciones"), Text(u"Entregar \U0001F600"));
    EXPECT_EQ(field(b, "fecser"), Value(At(2021, 7, 1, 8, 0)));
    EXPECT_EQ(field(b, "DirEnvio"), Value{});
    EXPECT_EQ(field(b, "observaciones"), Value{});
}

TEST_F(ErpReaderTest, EachReadRunsTheQueryAnew) {
    Fill();
    Collected first;
    EXPECT_EQ(Read(kSnapshotTable, first), 2u);

    // erp stays connected from the first read, and the next one must still see a delete made
    // through the schema's own connection.
    schema.Run("DELETE FROM ComPedCli");
    Collected none;
    EXPECT_EQ(Read(kSnapshotTable, none), 0u);
    EXPECT_EQ(none.given, 0u);

    schema.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2024, 100, 2, 20, 'ART1', 9, 0, 0)");
    Collected one;
    ASSERT_EQ(Read(kSnapshotTable, one), 1u);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(Of(one.rows[0], kSnapshotTable, "linped"), Value(2.0));
    EXPECT_EQ(Of(one.rows[0], kSnapshotTable, "ObsLin"), Text(u"x"));
}

TEST_F(ErpReaderTest, ManyRowsAreReadAcrossBlocks) {
    schema.Create();
    schema.Run("INSERT INTO articulos VALUES ('E1', 'ART1', 'Tornillo')");
    // g is the order number and numlin and also ends the remark, so a value that slipped into a
    // neighbouring row would not match.
    schema.Run(
        "INSERT INTO ComPedCli SELECT 'E1', 'A', 2024, g, 1, g, 'ART1', 2, 0, 0 "
        "FROM generate_series(1, 1000) AS g");
    schema.Run(
        "INSERT INTO LinPedCli SELECT 'E1', 'A', 2024, g, 1, 'obs ' || g "
        "FROM generate_series(1, 1000) AS g");
    Collected sink;
    ASSERT_EQ(Read(kSnapshotTable, sink), 1000u);
    EXPECT_EQ(sink.restarts, 0);
    ASSERT_EQ(sink.rows.size(), 1000u);
    std::vector<bool> seen(1001, false);
    for (const ReadRow& row : sink.rows) {
        const double codped = std::get<double>(Of(row, kSnapshotTable, "codped"));
        // Has to be an ASSERT, as codped is used as an index next. With 1000 rows, all within 1 to
        // 1000 and none seen twice, each number came exactly once.
        ASSERT_TRUE(codped >= 1 && codped <= 1000) << codped;
        const auto at = static_cast<std::size_t>(codped);
        EXPECT_FALSE(seen[at]) << codped;
        seen[at] = true;
        EXPECT_EQ(Of(row, kSnapshotTable, "numlin"), Value(codped));
        EXPECT_EQ(Utf8FromUtf16(std::get<std::u16string>(Of(row, kSnapshotTable, "ObsLin"))),
                  "obs " + std::to_string(at));
    }
}

TEST_F(ErpReaderTest, TextsLongerThanTheDriverDescribedAreReadWhole) {
    // An unbounded varchar is described as MaxVarcharSize wide, and a varchar(20) of
    // characters outside the BMP needs two code units a character.
    schema.Type("LinPedCli", "ObsLin", "varchar");
    schema.Create();
    schema.Run(
        "INSERT INTO articulos VALUES ('E1', 'ART1', 'a'), ('E1', repeat(U&'\\+01F600', 20), 'b')");
    schema.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2024, 1, 1, 1, 'ART1', 2, 0, 0), "
        "('E1', 'A', 2024, 2, 1, 2, repeat(U&'\\+01F600', 20), 2, 0, 0)");
    schema.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'A', 2024, 1, 1, repeat('x', 9000) || 'end'), "
        "('E1', 'A', 2024, 2, 1, 'short')");
    Collected sink;
    EXPECT_EQ(Read(kSnapshotTable, sink), 2u);
    // Two rows here hold a text longer than described, yet the reader starts over only once: the
    // second pass brings both of them whole.
    EXPECT_EQ(sink.restarts, 1) << "read again row by row";
    ASSERT_EQ(sink.rows.size(), 2u);
    std::u16string emoji;
    for (int i = 0; i < 20; ++i)
        emoji += u"\U0001F600";
    for (const ReadRow& row : sink.rows) {
        if (Of(row, kSnapshotTable, "codped") == Value(1.0)) {
            EXPECT_EQ(Of(row, kSnapshotTable, "ObsLin"), Text(std::u16string(9000, u'x') + u"end"));
            EXPECT_EQ(Of(row, kSnapshotTable, "codart"), Text(u"ART1"));
        } else {
            EXPECT_EQ(Of(row, kSnapshotTable, "ObsLin"), Text(u"short"));
            EXPECT_EQ(Of(row, kSnapshotTable, "codart"), Text(emoji));
        }
    }
}

TEST_F(ErpReaderTest, ARestartForgetsTheRowsGivenBeforeAndEveryRowComesOnceAfter) {
    // The long text stands in a later block, so that whole blocks were given before it.
    schema.Type("LinPedCli", "ObsLin", "varchar");
    schema.Create();
    // Row 500 is the only one longer than 8000 characters, and 499 rows stand before it, so blocks
    // have already gone to the sink when it is met.
    schema.Run(
        "INSERT INTO LinPedCli SELECT 'E1', 'A', 2024, g, 1, "
        "CASE WHEN g = 500 THEN repeat('y', 9000) ELSE repeat('s', 8000) END "
        "FROM generate_series(1, 600) AS g");
    // The fields stand in the opposite order to the SELECT: index 0 of a row is the remark and
    // index 1 the number.
    static constexpr ErpField kFields[] = {{"ObsLin", Kind::WideString}, {"codped", Kind::Float}};
    Collected sink;
    EXPECT_EQ(Read({"q", "SELECT codped, ObsLin FROM LinPedCli ORDER BY codped"}, kFields, sink),
              600u);
    EXPECT_EQ(sink.restarts, 1);
    EXPECT_GT(sink.given, 600u) << "rows before the long one were given, then forgotten";
    ASSERT_EQ(sink.rows.size(), 600u);
    // ORDER BY makes row i carry number i + 1, so a row repeated or lost over the restart would
    // shift the numbers. Index 499 is the long one, 9000 characters against 8000.
    for (std::size_t i = 0; i < sink.rows.size(); ++i) {
        ASSERT_EQ(sink.rows[i][1], Value(static_cast<double>(i + 1)));
        EXPECT_EQ(std::get<std::u16string>(sink.rows[i][0]).size(), i + 1 == 500 ? 9000u : 8000u);
    }
}

TEST_F(ErpReaderTest, FieldsBindByNameIgnoringCaseInTheirOwnOrder) {
    // C binds to column c whatever the case, and A and a both bind to the one column a, which then
    // gives its value twice. Column d has no field, so its bytea type is not held against
    // anything. The row follows the fields: 2.5, 1, x, 1.
    static constexpr ErpField kFields[] = {
        {"C", Kind::Float}, {"A", Kind::Integer}, {"b", Kind::WideString}, {"a", Kind::Integer}};
    Collected sink;
    EXPECT_EQ(Read({"q",
                    "SELECT CAST(1 AS int) AS a, CAST('x' AS varchar(5)) AS b, "
                    "CAST(2.5 AS float8) AS c, CAST(NULL AS bytea) AS d"},
                   kFields, sink),
              1u);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0], (ReadRow{2.5, Whole(1), Text(u"x"), Whole(1)}));
}

TEST_F(ErpReaderTest, AFieldWhoseColumnTheResultLacksIsReported) {
    schema.Create();
    // The declared text names lp.ObsLin, so its result always has the column or fails;
    // a text without it shows what binding the fields reports.
    const std::vector<ErpField> fields = SourceFields(kSnapshotTable);
    // The tables are empty, so the failure must come from binding the fields and not from a row.
    // Its kind is Failed, not Refused: the server did accept this statement.
    const Error error =
        Failure({kSnapshotTable.erpName,
                 "SELECT p.codemp,p.codser,p.codeje,p.codped,p.linped,p.numlin,p.codart,p.Cantidad,"
                 "a.desart from compedcli as p join articulos as a on p.codemp=a.codemp and "
                 "p.codart=a.codart"},
                fields);
    EXPECT_STREQ(error.what(), "sqlpedpendientes: Field 'ObsLin' not found");
    EXPECT_EQ(error.kind(), Error::Kind::Failed);
    EXPECT_TRUE(erp.Connected());
}

TEST_F(ErpReaderTest, AnErpWithoutTheLineRemarkColumnGetsTheServersText) {
    schema.Drop("LinPedCli", "ObsLin");
    schema.Create();
    const std::int64_t session = Session();
    // Here the server turns the statement down, so the kind is Refused and the message is the
    // server's own, with obslin in lower case and without the query's name in front or a period at
    // the end.
    const Error error = Failure(kSnapshotTable);
    const std::string message = error.what();
    EXPECT_NE(message.find("obslin"), std::string::npos) << message;
    EXPECT_EQ(message.find("sqlpedpendientes: "), std::string::npos) << message;
    EXPECT_NE(message.back(), '.');
    EXPECT_NE(message.back(), '\n');
    EXPECT_EQ(error.kind(), Error::Kind::Refused);
    EXPECT_TRUE(erp.Connected());
    EXPECT_EQ(Session(), session) << "a refused statement keeps the session";
}

TEST_F(ErpReaderTest, AStatementWithoutRowsIsRefused) {
    EXPECT_STREQ(Failure({"qaux", "SET application_name = 'zv'"}, {}).what(),
                 "qaux: CommandText does not return a result set");
}

TEST_F(ErpReaderTest, ACommandThatOutlastsItsTimeOutFails) {
    // The limit stays on the connection, so the Session() read below runs under it too. The sleep
    // of 20 seconds must be given up early and leave the connection usable.
    erp.CommandTimeout(std::chrono::seconds(1));
    const std::string message = Failure({"qslow", "SELECT pg_sleep(20) AS x"}, {}).what();
    EXPECT_NE(message.find("timeout"), std::string::npos) << message;
    EXPECT_NO_THROW(Session()) << "the next read works";
}

TEST_F(ErpReaderTest, AConnectionThatIsGoneIsClosedAndReportedAsLost) {
    schema.Create();
    const std::int64_t first = Session();
    // Waits until the server process has ended.
    schema.Run("SELECT pg_terminate_backend(" + std::to_string(first) + ", 10000)");

    // The read goes out on a session whose server process has ended. LinkLost sets this apart from
    // Refused, after which the same session goes on.
    const Error error = Failure(kSnapshotTable);
    EXPECT_EQ(error.kind(), Error::Kind::LinkLost) << error.what();
    EXPECT_FALSE(erp.Connected()) << "closed, so that the next read opens it anew";

    Collected sink;
    // No call to reconnect comes first: reading opens the closed connection, and the other process
    // id below proves a new session. The tables were created empty, hence 0 rows.
    EXPECT_EQ(Read(kSnapshotTable, sink), 0u);
    EXPECT_TRUE(erp.Connected());
    EXPECT_NE(Session(), first);
}

// A column delivered with another type than the ERP's usual one: refused with the exact
// message, or accepted and read.
struct TypeCase {
    const char* table;
    const char* column;
    const char* type;
    const TargetTable* target;
    const char* message;     // empty: accepted
    const char* field = "";  // accepted: the field read on the first row
    // Compared as a Value, so the alternative counts as well: codeje from a smallint column must
    // be Whole(2024), not 2024.0.
    Value expected = {};
};

class ErpColumnTypeTest : public ErpReaderTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ErpColumnTypeTest, ReadsOrNamesTheMismatch) {
    const TypeCase& c = GetParam();
    // Fill creates the tables, so a type set after it would come too late.
    schema.Type(c.table, c.column, c.type);
    Fill();
    if (*c.message != '\0') {
        const Error error = Failure(*c.target);
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(error.kind(), Error::Kind::Failed);
        return;
    }
    Collected sink;
    Read(*c.target, sink);
    ASSERT_FALSE(sink.rows.empty());
    // Which pending row comes first does not matter: both lines have linped 1, and the two headers
    // of order 100 share the year and the day.
    EXPECT_EQ(Of(sink.rows[0], *c.target, c.field), c.expected);
}

// One column is changed per case. codped as numeric(9,0) arrives as Integer and is refused where
// Float is expected, while numeric(10,0) passes; codeje may shrink to smallint but not grow to
// bigint. Columns of type text arrive as Memo, refused for String and WideString alike. ObsPed
// fails under the name observaciones, since messages name the field and not the table's column.
INSTANTIATE_TEST_SUITE_P(
    Columns, ErpColumnTypeTest,
    ::testing::Values(
        TypeCase{"ComPedCli", "codart", "char(20)", &kSnapshotTable,
                 "sqlpedpendientes: Type mismatch for field 'codart', expecting: WideString "
                 "actual: FixedChar"},
        TypeCase{"ComPedCli", "codeje", "bigint", &kSnapshotTable,
                 "sqlpedpendientes: Type mismatch for field 'codeje', expecting: Integer actual: "
                 "LargeInt"},
        TypeCase{"ComPedCli", "codped", "numeric(9,0)", &kStagingTable,
                 "sqlcabpedidos: Type mismatch for field 'codped', expecting: Float actual: "
                 "Integer"},
        TypeCase{"ComPedCli", "codemp", "text", &kSnapshotTable,
                 "sqlpedpendientes: Type mismatch for field 'codemp', expecting: String actual: "
                 "Memo"},
        TypeCase{"cabpedcli", "ObsPed", "text", &kStagingTable,
                 "sqlcabpedidos: Type mismatch for field 'observaciones', expecting: WideString "
                 "actual: Memo"},
        TypeCase{"ComPedCli", "codped", "numeric(10,0)", &kStagingTable, "", "codped", 100.0},
        TypeCase{"ComPedCli", "linped", "numeric(12,3)", &kSnapshotTable, "", "linped", 1.0},
        TypeCase{"ComPedCli", "codeje", "smallint", &kStagingTable, "", "codeje", Whole(2024)},
        TypeCase{"cabpedcli", "fecped", "date", &kStagingTable, "", "fecped", At(2021, 6, 21)}));

}  // namespace
}  // namespace zv
