#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/erp/erp_queries.h"
#include "db/erp/erp_query.h"
#include "db/ole_date.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "tests/db/erp_fixture.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

// Fixed-width columns arrive filled with blanks to their declared width, so "Madrid" at width 30
// is 6 letters and 24 blanks. A text longer than the width would be cut.
std::u16string Padded(std::u16string text, std::size_t width) {
    text.resize(width, u' ');
    return text;
}

// An OLE date counts days from 1899-12-30, with the time as a fraction of a day: At(2021, 6, 21)
// is 44368, and 15:30 adds about 0.6458.
double At(int year, int month, int day, int hour = 0, int minute = 0) {
    return OleFromCivil({year, month, day, hour, minute, 0, 0});
}

// Tests against the ERP stand-in, each in a schema of its own; the queries run as they are
// declared, unqualified names resolving to the schema's tables.
class ErpQueryTest : public ::testing::Test {
  protected:
    ErpQueryTest() { erp.ConnectionString(schema.ConnectionString()); }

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
        // Order 101 has no row here, and that keeps its line out of the pending lines. Order 100
        // of series B has a row whose text is NULL, so its line stays and only the remark is NULL.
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

    std::string OpenError(ErpQuery& query) {
        const std::string text = test::ThrownText<Error>([&] { query.Open(); });
        EXPECT_FALSE(query.Active());
        return text;
    }

    // Declared before erp: members are destroyed in reverse order, so the connection object is
    // gone before the schema drops its tables, which an open session could otherwise hold up.
    test::ErpSchema schema;
    CodePage ansi{"CP1252"};
    ErpConnection erp{"FreeTDS"};
};

struct LineRow {
    std::u16string codemp, codser, codart, desart, obsLin;
    int codeje;
    double codped, linped, cantidad, numlin;
    bool obsLinNull;
};

// Reads from the current row to the end and leaves the query at Eof without rewinding, so a second
// call would find no rows. The braces fill LineRow by position: texts first, then codeje, the
// other numbers and the NULL flag.
std::vector<LineRow> Walk(ErpQuery& q) {
    std::vector<LineRow> rows;
    for (; !q.Eof(); q.Next()) {
        auto f = [&q](const char* name) -> Field& { return q.FieldByName(name); };
        rows.push_back({f("codemp").AsString(), f("codser").AsString(), f("codart").AsString(),
                        f("desart").AsString(), f("ObsLin").AsString(), f("codeje").AsInteger(),
                        f("codped").AsFloat(), f("linped").AsFloat(), f("cantidad").AsFloat(),
                        f("numlin").AsFloat(), f("ObsLin").IsNull()});
    }
    return rows;
}

TEST_F(ErpQueryTest, PendingLinesComeWithTheirArticleAndRemark) {
    Fill();
    ErpQuery q(kSqlPedPendientes, erp, ansi);
    ASSERT_FALSE(erp.Connected());
    q.Open();
    EXPECT_TRUE(erp.Connected()) << "opening the query opens its connection";
    ASSERT_EQ(q.RecordCount(), 2);

    std::vector<LineRow> rows = Walk(q);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(q.Eof());
    std::ranges::sort(rows, {}, &LineRow::codser);

    const LineRow& a = rows[0];
    EXPECT_EQ(a.codemp, u"E1        ");
    EXPECT_EQ(a.codser, u"A ");
    EXPECT_EQ(a.codeje, 2024);
    EXPECT_EQ(a.codped, 100);
    EXPECT_EQ(a.linped, 1);
    EXPECT_EQ(a.codart, u"ART1");
    EXPECT_EQ(a.cantidad, 5);
    EXPECT_EQ(a.desart, Padded(u"Tornillo \u00F1", 50));
    EXPECT_EQ(a.numlin, 10);
    EXPECT_EQ(a.obsLin, u"l\u00EDnea \u00F1");

    const LineRow& b = rows[1];
    EXPECT_EQ(b.codser, u"B ");
    EXPECT_EQ(b.cantidad, 1.5);
    EXPECT_EQ(b.desart, Padded(u"Tuerca", 50));
    EXPECT_EQ(b.numlin, 0) << "NULL reads as 0";
    EXPECT_TRUE(b.obsLinNull);
    EXPECT_EQ(b.obsLin, u"");

    q.Close();
    EXPECT_TRUE(erp.Connected()) << "the connection outlives the query";
}

TEST_F(ErpQueryTest, HeadersOfPendingOrdersComeOnceByCompanyAndNumber) {
    Fill();
    // Order 100 of series A has two lines with a quantity left, 1 and 3, yet must give one header.
    // Order 102 has none and stays out, leaving 100 of A, 100 of B and 101 of A.
    ErpQuery q(kSqlCabPedidos, erp, ansi);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);

    std::vector<std::pair<double, std::u16string>> keys;
    for (; !q.Eof(); q.Next()) {
        const std::u16string series = q.FieldByName("codser").AsString();
        keys.emplace_back(q.FieldByName("codped").AsFloat(), series);
        EXPECT_EQ(q.FieldByName("codemp").AsString(), u"E1        ");
        EXPECT_EQ(q.FieldByName("codeje").AsInteger(), 2024);
        const double codped = q.FieldByName("codped").AsFloat();
        // Two headers share company, year and number 100 and may come either way round, so the
        // series of the row itself decides which values are expected.
        if (codped == 100 && series == u"A ") {
            EXPECT_EQ(q.FieldByName("fecped").AsDateTime(), At(2021, 6, 21, 15, 30));
            EXPECT_EQ(q.FieldByName("fecser").AsDateTime(), 0) << "NULL date";
            EXPECT_EQ(q.FieldByName("nomcli").AsString(), u"Cliente \u00F1");
            EXPECT_EQ(q.FieldByName("DirEnvio").AsString(), u"C/ Mayor 1");
            EXPECT_EQ(q.FieldByName("CpoEnvio").AsString(), u"28001     ");
            EXPECT_EQ(q.FieldByName("PobEnvio").AsString(), Padded(u"Madrid", 30));
            EXPECT_EQ(q.FieldByName("CodProvincia").AsString(), u"28   ");
            EXPECT_EQ(q.FieldByName("observaciones").AsString(), u"Entregar \U0001F600");
        } else if (codped == 100) {
            EXPECT_EQ(q.FieldByName("fecser").AsDateTime(), At(2021, 7, 1, 8, 0));
            EXPECT_EQ(q.FieldByName("DirEnvio").AsString(), u"");
            EXPECT_EQ(q.FieldByName("observaciones").AsString(), u"");
        }
    }
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].first, 100);
    EXPECT_EQ(keys[1].first, 100);
    EXPECT_NE(keys[0].second, keys[1].second) << "one row per series of order 100";
    EXPECT_EQ(keys[2], std::make_pair(101.0, std::u16string(u"A ")));
}

TEST_F(ErpQueryTest, AnOpenResultIsAStaticCopyAndReopeningReadsAgain) {
    Fill();
    ErpQuery q(kSqlPedPendientes, erp, ansi);
    q.Open();
    // Deletes through the schema's own connection while the result is open; the count and the rows
    // must still be those read at Open.
    schema.Run("DELETE FROM ComPedCli");
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(Walk(q).size(), 2u);

    q.Close();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.Eof());

    schema.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2024, 100, 2, 20, 'ART1', 9, 0, 0)");
    q.Close();
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("linped").AsFloat(), 2);
    EXPECT_EQ(q.FieldByName("ObsLin").AsString(), u"x");
}

TEST_F(ErpQueryTest, ManyRowsAreReadAcrossBlocks) {
    schema.Create();
    schema.Run("INSERT INTO articulos VALUES ('E1', 'ART1', 'Tornillo')");
    // Order number and numlin are both g, and the remark is built from g too, so a value carried
    // into the wrong row shows up as a mismatch.
    schema.Run(
        "INSERT INTO ComPedCli SELECT 'E1', 'A', 2024, g, 1, g, 'ART1', 2, 0, 0 "
        "FROM generate_series(1, 1000) AS g");
    schema.Run(
        "INSERT INTO LinPedCli SELECT 'E1', 'A', 2024, g, 1, 'obs ' || g "
        "FROM generate_series(1, 1000) AS g");
    ErpQuery q(kSqlPedPendientes, erp, ansi);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1000);
    std::vector<bool> seen(1001, false);
    int walked = 0;
    for (; !q.Eof(); q.Next(), ++walked) {
        const int codped = q.FieldByName("codped").AsInteger();
        ASSERT_TRUE(codped >= 1 && codped <= 1000);
        EXPECT_FALSE(seen[static_cast<std::size_t>(codped)]);
        seen[static_cast<std::size_t>(codped)] = true;
        EXPECT_EQ(q.FieldByName("numlin").AsInteger(), codped);
        EXPECT_EQ(Utf8FromUtf16(q.FieldByName("ObsLin").AsString()),
                  "obs " + std::to_string(codped));
    }
    EXPECT_EQ(walked, 1000);
}

TEST_F(ErpQueryTest, TextsLongerThanTheDriverDescribedAreReadWhole) {
    // An unbounded varchar is described as MaxVarcharSize wide, and a varchar(20) of
    // characters outside the BMP needs two code units a character.
    schema.Type("LinPedCli", "ObsLin", "varchar");
    schema.Create();
    // The article code must be the same 20 characters as in the order line, or the join drops the
    // row. Each is a surrogate pair in UTF-16, which makes 40 code units.
    schema.Run(
        "INSERT INTO articulos VALUES ('E1', 'ART1', 'a'), ('E1', repeat(U&'\\+01F600', 20), 'b')");
    schema.Run(
        "INSERT INTO ComPedCli VALUES ('E1', 'A', 2024, 1, 1, 1, 'ART1', 2, 0, 0), "
        "('E1', 'A', 2024, 2, 1, 2, repeat(U&'\\+01F600', 20), 2, 0, 0)");
    schema.Run(
        "INSERT INTO LinPedCli VALUES ('E1', 'A', 2024, 1, 1, repeat('x', 9000) || 'end'), "
        "('E1', 'A', 2024, 2, 1, 'short')");
    ErpQuery q(kSqlPedPendientes, erp, ansi);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    std::u16string emoji;
    for (int i = 0; i < 20; ++i)
        emoji += u"\U0001F600";
    for (; !q.Eof(); q.Next()) {
        if (q.FieldByName("codped").AsInteger() == 1) {
            EXPECT_EQ(q.FieldByName("ObsLin").AsString(), std::u16string(9000, u'x') + u"end");
            EXPECT_EQ(q.FieldByName("codart").AsString(), u"ART1");
        } else {
            EXPECT_EQ(q.FieldByName("ObsLin").AsString(), u"short");
            EXPECT_EQ(q.FieldByName("codart").AsString(), emoji);
        }
    }
}

TEST_F(ErpQueryTest, AFieldWhoseColumnTheResultLacksIsReported) {
    // The tables stay empty: fields are bound to columns at Open, so the failure needs no rows.
    schema.Create();
    ErpQuery q(kSqlPedPendientes, erp, ansi);
    // The declared text names lp.ObsLin, so its result always has the column or fails;
    // a text without it shows what binding the fields reports.
    q.SQL.Clear();
    q.SQL.Add(
        "SELECT p.codemp,p.codser,p.codeje,p.codped,p.linped,p.numlin,p.codart,p.Cantidad,"
        "a.desart from compedcli as p join articulos as a on p.codemp=a.codemp and "
        "p.codart=a.codart");
    EXPECT_EQ(OpenError(q), "sqlpedpendientes: Field 'ObsLin' not found");
    EXPECT_EQ(test::ThrownText<Error>([&] { q.RecordCount(); }),
              "sqlpedpendientes: Cannot perform this operation on a closed dataset");
}

TEST_F(ErpQueryTest, AnErpWithoutTheLineRemarkColumnGetsTheServersText) {
    schema.Drop("LinPedCli", "ObsLin");
    schema.Create();
    ErpQuery q(kSqlPedPendientes, erp, ansi);
    // The server rejects the statement itself, so its own wording comes through: the column name
    // folded to lower case, no query name in front, and no period or line end behind. The
    // connection survives.
    const std::string message = OpenError(q);
    EXPECT_NE(message.find("obslin"), std::string::npos) << message;
    EXPECT_EQ(message.find("sqlpedpendientes: "), std::string::npos) << message;
    EXPECT_NE(message.back(), '.');
    EXPECT_NE(message.back(), '\n');
    EXPECT_TRUE(erp.Connected());
}

TEST_F(ErpQueryTest, AStatementWithoutRowsIsRefused) {
    const DatasetDecl decl{"qaux", "SET application_name = 'zv'", {}};
    ErpQuery q(decl, erp, ansi);
    EXPECT_EQ(OpenError(q), "qaux: CommandText does not return a result set");
}

TEST_F(ErpQueryTest, ACommandThatOutlastsItsTimeOutFails) {
    const DatasetDecl decl{"qslow", "SELECT pg_sleep(20) AS x", {}};
    ErpQuery q(decl, erp, ansi);
    // Set on the connection before Open. The statement alone would run for 20 seconds, so a
    // timeout error shows that the limit took effect.
    erp.CommandTimeout(1);
    const std::string message = OpenError(q);
    EXPECT_NE(message.find("timeout"), std::string::npos) << message;
}

// A column delivered with another type than the ERP's usual one: refused with the exact
// message, or accepted and read.
struct TypeCase {
    const char* table;
    const char* column;
    const char* type;
    const DatasetDecl* decl;
    const char* message;     // empty: accepted
    const char* field = "";  // accepted: the field read on the first row
    double expected = 0;
};

// ErpQueryTest already brings testing::Test, so only the parameter interface is added;
// TestWithParam would bring a second Test base.
class ErpColumnTypeTest : public ErpQueryTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ErpColumnTypeTest, OpensOrNamesTheMismatch) {
    const TypeCase& c = GetParam();
    // Must come before Fill, which creates the tables with the types set so far.
    schema.Type(c.table, c.column, c.type);
    Fill();
    ErpQuery q(*c.decl, erp, ansi);
    if (*c.message != '\0') {
        EXPECT_EQ(OpenError(q), c.message);
        return;
    }
    q.Open();
    ASSERT_GT(q.RecordCount(), 0);
    Field& field = q.FieldByName(c.field);
    // Reads with the getter of the field's own kind and brings the result to double, so one
    // expected member serves integers, floats and dates.
    const double value = field.DataType() == Kind::Integer    ? field.AsInteger()
                         : field.DataType() == Kind::DateTime ? field.AsDateTime()
                                                              : field.AsFloat();
    EXPECT_EQ(value, c.expected);
}

// A number's precision decides its kind: numeric(9,0) arrives as Integer and is refused for the
// Float field codped, while numeric(10,0) is accepted. Integer fields take smallint but not
// bigint. Messages name the field, so a change to ObsPed is reported under observaciones. The
// accepted values hold whichever series comes first: cut to a date, 15:30 in series A and 09:00 in
// series B both become plain 2021-06-21.
INSTANTIATE_TEST_SUITE_P(
    Columns, ErpColumnTypeTest,
    ::testing::Values(
        TypeCase{"ComPedCli", "codart", "char(20)", &kSqlPedPendientes,
                 "sqlpedpendientes: Type mismatch for field 'codart', expecting: WideString "
                 "actual: FixedChar"},
        TypeCase{"ComPedCli", "codeje", "bigint", &kSqlPedPendientes,
                 "sqlpedpendientes: Type mismatch for field 'codeje', expecting: Integer actual: "
                 "LargeInt"},
        TypeCase{"ComPedCli", "codped", "numeric(9,0)", &kSqlCabPedidos,
                 "sqlcabpedidos: Type mismatch for field 'codped', expecting: Float actual: "
                 "Integer"},
        TypeCase{"ComPedCli", "codemp", "text", &kSqlPedPendientes,
                 "sqlpedpendientes: Type mismatch for field 'codemp', expecting: String actual: "
                 "Memo"},
        TypeCase{"cabpedcli", "ObsPed", "text", &kSqlCabPedidos,
                 "sqlcabpedidos: Type mismatch for field 'observaciones', expecting: WideString "
                 "actual: Memo"},
        TypeCase{"ComPedCli", "codped", "numeric(10,0)", &kSqlCabPedidos, "", "codped", 100},
        TypeCase{"ComPedCli", "linped", "numeric(12,3)", &kSqlPedPendientes, "", "linped", 1},
        TypeCase{"ComPedCli", "codeje", "smallint", &kSqlCabPedidos, "", "codeje", 2024},
        TypeCase{"cabpedcli", "fecped", "date", &kSqlCabPedidos, "", "fecped", At(2021, 6, 21)}));

}  // namespace
}  // namespace zv
