/*
 * Runs datasets against a real server and compares what they write and read with what plain SQL
 * finds in the tables. A typical test makes a table, declares a dataset over it, lets Open bind
 * the fields to the columns, and posts rows with Append, the field setters and Post. The outcome
 * is read through Scalar, which shows the stored value without the dataset's conversions, or
 * through a second dataset opened afterwards, because the posting one counts its rows but does not
 * keep them. Tests of plain statements use qaux and change its text as they go.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <unistd.h>

#include "db/ole_date.h"
#include "db/production/production_tables.h"
#include "db/production/sql_error.h"
#include "db/text.h"
#include "tests/db/production_fixture.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using test::kPendientesColumns;
using test::OwnedDecl;

// Just the key columns are not null, so a row may leave the others unwritten. One test searches
// this text for "fechapedido date" to swap the type, so keep that wording if the list changes.
constexpr const char* kPedidosTmpColumns =
    "ide varchar(20) not null, idser varchar(4) not null, anyo int not null, id int not null, "
    "fechapedido date, fechaentrega date, nomcliente varchar(100), direnvio varchar(100), "
    "codpostenvio varchar(10), poblacionenvio varchar(100), provinciaenvio varchar(100), "
    "observaciones varchar(500), primary key (ide, idser, anyo, id)";

std::vector<FieldDef> FieldsOf(const DatasetDecl& decl) {
    return {decl.fields.begin(), decl.fields.end()};
}

// Upper case with two digits a byte, as the server's hex() writes it, so that the two can be
// compared as strings.
std::string Hex(std::string_view bytes) {
    std::string hex;
    char buffer[3];
    // The bytes are taken as unsigned: a negative char would be widened to something like
    // FFFFFFC3, and the buffer of three would keep its first two digits, FF.
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        hex += buffer;
    }
    return hex;
}

class ProductionDatasetTest : public test::ProductionTest {
  protected:
    // A snapshot table of its own and `pedpendientes` declared over it.
    std::string Pendientes(std::string_view extraColumns = "") {
        std::string columns = kPendientesColumns;
        if (!extraColumns.empty())
            columns += ", " + std::string(extraColumns);
        return Table("pendientes", columns);
    }

    // The line number is the one part of the key that changes between calls, so repeating it makes
    // a duplicate. An exception from Post passes through to the test and leaves the row being
    // edited.
    void PostLine(ProductionDataset& d, int line, double quantity, std::u16string_view remark) {
        d.Append();
        d.FieldByName("ide").AsWideString(u"E1");
        d.FieldByName("ids").AsWideString(u"A");
        d.FieldByName("idanyo").AsInteger(2024);
        d.FieldByName("idped").AsInteger(7);
        d.FieldByName("idlinped").AsInteger(line);
        d.FieldByName("numlinea").AsInteger(line * 10);
        d.FieldByName("idart").AsWideString(u"ART-1");
        d.FieldByName("cantidad").AsFloat(quantity);
        d.FieldByName("desart").AsWideString(u"Tornillo");
        d.FieldByName("observaciones").AsWideString(remark);
        d.Post();
    }

    // Posts texts that break naive quoting and reads them back byte for byte.
    void HostileTextRoundTrip(const std::string& base);

    // Read with show status, which is no select and so leaves the counter alone. The declaration
    // lists no fields, so the dataset takes them from the columns of the result.
    long long ComSelect() {
        OwnedDecl decl("status", "show session status like 'Com_select'", {});
        ProductionDataset status(decl.Decl(), *connection);
        status.Open();
        return std::stoll(Utf8FromUtf16(status.FieldByName("Value").AsString()));
    }
};

TEST_F(ProductionDatasetTest, DeclaredDatasetsBindToTheProductionTables) {
    for (const DatasetDecl* decl : {&kPedPendientes, &kPedidosTmp, &kLinPedTmp}) {
        SCOPED_TRACE(decl->name);
        ProductionDataset dataset(*decl, *connection);
        dataset.Open();  // read only: the tables stay as they are
        // An assertion that stops the test, because the loop further down indexes both lists by
        // position.
        ASSERT_EQ(dataset.Fields().size(), decl->fields.size());
        for (const auto& field : dataset.Fields())
            EXPECT_GE(field->Column(), 0);
        // The tables keep their columns in the order of the fields.
        for (std::size_t i = 0; i < decl->fields.size(); ++i) {
            EXPECT_EQ(dataset.Fields()[i]->Column(), static_cast<int>(i));
        }
    }
}

struct BindCase {
    const char* column;
    Kind actual;
};

// A column is opened twice, first under its own kind and then under another, so a binding that
// accepts too much fails as surely as one that accepts too little.
TEST_F(ProductionDatasetTest, EachColumnTypeBindsOnlyToItsOwnKind) {
    const std::string table = Table(
        "kinds",
        "c_int int, c_mediumint mediumint, c_smallint_u smallint unsigned, c_float float, "
        "c_double double, c_decimal decimal(10,2), c_bigint_u bigint unsigned, c_char char(5), "
        "c_varchar varchar(5), c_varchar_bin varchar(5) collate utf8mb3_bin, c_date date, "
        "c_text text, c_tinyint tinyint, c_smallint smallint, c_int_u int unsigned, "
        "c_bigint bigint, c_datetime datetime, c_timestamp timestamp null, "
        "c_varbinary varbinary(5)");
    // The kind depends on the sign as well as on the type. An unsigned smallint outgrows 16 bits
    // and is an Integer, an unsigned int outgrows 32 and is a LargeInt, and an unsigned bigint
    // does not fit a signed 64-bit number and is read as Float, like a decimal.
    const BindCase cases[] = {
        {"c_int", Kind::Integer},        {"c_mediumint", Kind::Integer},
        {"c_smallint_u", Kind::Integer}, {"c_float", Kind::Float},
        {"c_double", Kind::Float},       {"c_decimal", Kind::Float},
        {"c_bigint_u", Kind::Float},     {"c_char", Kind::WideString},
        {"c_varchar", Kind::WideString}, {"c_varchar_bin", Kind::WideString},
        {"c_date", Kind::Date},          {"c_text", Kind::WideMemo},
        {"c_tinyint", Kind::SmallInt},   {"c_smallint", Kind::SmallInt},
        {"c_int_u", Kind::LargeInt},     {"c_bigint", Kind::LargeInt},
        {"c_datetime", Kind::DateTime},  {"c_timestamp", Kind::DateTime},
        {"c_varbinary", Kind::VarBytes},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.column);
        // Letter case of the name plays no part.
        std::string upper = c.column;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(ch));
        OwnedDecl fits("fits", "select * from " + table, {{upper, c.actual}});
        ProductionDataset fitting(fits.Decl(), *connection);
        EXPECT_NO_THROW(fitting.Open());

        // WideString is wrong for the columns of other kinds; those that are WideString themselves
        // are asked for as Integer.
        const Kind other = c.actual == Kind::WideString ? Kind::Integer : Kind::WideString;
        OwnedDecl wrong("check", "select * from " + table, {{c.column, other}});
        ProductionDataset mismatched(wrong.Decl(), *connection);
        EXPECT_EQ(test::ThrownText<Error>([&] { mismatched.Open(); }),
                  "check: Type mismatch for field '" + std::string(c.column) + "', expecting: " +
                      std::string(KindName(other)) + " actual: " + std::string(KindName(c.actual)));
        // A failed bind must not leave the dataset open with half its fields bound.
        EXPECT_FALSE(mismatched.Active());
    }
}

// Both faults have to come out at Open, before a row can be posted: first a table without the
// numlinea column, then one whose date column also carries a time.
TEST_F(ProductionDatasetTest, ATableThatDoesNotSuitTheFieldsFailsAtOpen) {
    const std::string noLine = Table(
        "noline",
        "ide varchar(20), ids varchar(4), idanyo int, idped int, idlinped int, "
        "idart varchar(40), cantidad double, desart varchar(100), observaciones varchar(100)");
    OwnedDecl pendientes("pedpendientes", "select * from " + noLine, FieldsOf(kPedPendientes));
    ProductionDataset lines(pendientes.Decl(), *connection);
    EXPECT_EQ(test::ThrownText<Error>([&] { lines.Open(); }),
              "pedpendientes: Field 'numlinea' not found");

    std::string columns = kPedidosTmpColumns;
    // 16 is the length of "fechapedido date", so one type changes and fechaentrega stays a date.
    columns.replace(columns.find("fechapedido date"), 16, "fechapedido datetime");
    const std::string withTime = Table("withtime", columns);
    OwnedDecl staging("pedidostmp", "select * from " + withTime, FieldsOf(kPedidosTmp));
    ProductionDataset headers(staging.Decl(), *connection);
    EXPECT_EQ(test::ThrownText<Error>([&] { headers.Open(); }),
              "pedidostmp: Type mismatch for field 'fechapedido', expecting: Date actual: "
              "DateTime");
    EXPECT_EQ(Scalar("select count(*) from " + withTime), "0");
}

TEST_F(ProductionDatasetTest, PostedRowsReachTheTableWithEveryKind) {
    const std::string table = Table("headers", kPedidosTmpColumns);
    OwnedDecl decl("pedidostmp", "select * from " + table, FieldsOf(kPedidosTmp));
    ProductionDataset staging(decl.Decl(), *connection);
    staging.Open();
    EXPECT_EQ(staging.RecordCount(), 0);

    // The time of day is there to be dropped by the date column: about 44368.646 goes in and
    // 44368.0 comes back.
    const double june21 = OleFromCivil({2021, 6, 21, 15, 30});
    staging.Append();
    staging.FieldByName("ide").AsWideString(u"E1");
    staging.FieldByName("idser").AsWideString(u"A");
    staging.FieldByName("anyo").AsInteger(std::numeric_limits<std::int32_t>::min());
    staging.FieldByName("id").AsInteger(std::numeric_limits<std::int32_t>::max());
    staging.FieldByName("fechapedido").AsDateTime(june21);
    // Zero is a real day, 30 December 1899, and has to be stored as one and not as NULL.
    staging.FieldByName("fechaentrega").AsDateTime(0);
    // An empty text that was written is stored as '', while the column left out of the second row
    // is NULL. The two counts below tell them apart.
    staging.FieldByName("nomcliente").AsWideString(u"");
    staging.FieldByName("direnvio").AsWideString(u"Calle Mayor 1");
    staging.Post();
    // A second row leaves the rest unwritten: those columns take their default, NULL here.
    staging.Append();
    staging.FieldByName("ide").AsWideString(u"E1");
    staging.FieldByName("idser").AsWideString(u"B");
    staging.FieldByName("anyo").AsInteger(2024);
    staging.FieldByName("id").AsInteger(0);
    staging.Post();
    EXPECT_EQ(staging.RecordCount(), 2);  // posted rows count, though not kept

    EXPECT_EQ(Scalar("select count(*) from " + table + " where nomcliente = ''"), "1");
    EXPECT_EQ(Scalar("select count(*) from " + table + " where nomcliente is null"), "1");
    EXPECT_EQ(Scalar("select fechapedido from " + table + " where idser = 'A'"), "2021-06-21");
    EXPECT_EQ(Scalar("select fechaentrega from " + table + " where idser = 'A'"), "1899-12-30");

    // Ordered by idser, so row A with the extreme numbers comes first and row B with the unwritten
    // columns second.
    OwnedDecl again("check", "select * from " + table + " order by idser", FieldsOf(kPedidosTmp));
    ProductionDataset read(again.Decl(), *connection);
    read.Open();
    ASSERT_EQ(read.RecordCount(), 2);
    EXPECT_EQ(read.FieldByName("anyo").AsInteger(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(read.FieldByName("id").AsInteger(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(read.FieldByName("fechapedido").AsDateTime(), 44368.0);
    EXPECT_EQ(read.FieldByName("direnvio").AsString(), u"Calle Mayor 1");
    read.Next();
    EXPECT_EQ(read.FieldByName("idser").AsString(), u"B");
    EXPECT_TRUE(read.FieldByName("fechapedido").IsNull());
    // A NULL date reads as 0, the same number as the stored 30 December 1899, so IsNull is what
    // tells the two apart.
    EXPECT_EQ(read.FieldByName("fechapedido").AsDateTime(), 0.0);
    read.Next();
    EXPECT_TRUE(read.Eof());
}

TEST_F(ProductionDatasetTest, FloatsKeepFifteenDigits) {
    const std::string table = Pendientes();
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOf(kPedPendientes));
    ProductionDataset lines(decl.Decl(), *connection);
    lines.Open();
    // None has more than fifteen significant digits, within which decimal text leads back to the
    // same double. That is why the comparison below can be exact.
    const double values[] = {2.5, 0.1, 1e-7, 123456.789, -1e300, 0.333333333333333, 0};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        PostLine(lines, static_cast<int>(i), values[i], u"");
    }
    OwnedDecl again("check", "select * from " + table + " order by idlinped",
                    FieldsOf(kPedPendientes));
    ProductionDataset read(again.Decl(), *connection);
    read.Open();
    for (double expected : values) {
        ASSERT_FALSE(read.Eof());
        EXPECT_EQ(read.FieldByName("cantidad").AsFloat(), expected);
        read.Next();
    }
}

// SQL has no literal for NaN or infinity, so such a value must be stopped before a statement is
// built, with a message that names the dataset and the field.
TEST_F(ProductionDatasetTest, ANumberThatIsNotFiniteIsRefusedByName) {
    const std::string table = Pendientes();
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOf(kPedPendientes));
    ProductionDataset lines(decl.Decl(), *connection);
    lines.Open();
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(test::ThrownText<Error>([&] { PostLine(lines, 1, bad, u""); }),
                  "pedpendientes: Field 'cantidad' holds no finite number");
        EXPECT_EQ(lines.GetState(), Dataset::State::Insert);  // the refused row stays
    }
    lines.Close();
    // Neither attempt sent anything, and Close gave up the row that was still being edited.
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");
}

TEST_F(ProductionDatasetTest, TextLongerThanItsFieldIsCut) {
    const std::string table = Pendientes();
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOf(kPedPendientes));
    ProductionDataset lines(decl.Decl(), *connection);
    lines.Open();
    PostLine(lines, 1, 1, std::u16string(100, u'x') + u"y");
    // A character outside the BMP whose two halves straddle the cut goes whole.
    PostLine(lines, 2, 1, std::u16string(99, u'x') + u"\U0001F600");
    EXPECT_EQ(Scalar("select observaciones from " + table + " where idlinped = 1"),
              std::string(100, 'x'));
    // The text has 101 units, as the last character takes two. A plain cut at 100 would keep half
    // of that pair, so the text ends after 99.
    EXPECT_EQ(Scalar("select observaciones from " + table + " where idlinped = 2"),
              std::string(99, 'x'));
}

// Under both ways the server reads a quoted literal: with backslash escapes, and with quotes
// doubled only (NO_BACKSLASH_ESCAPES, which the client library follows).
TEST_F(ProductionDatasetTest, HostileTextArrivesAsWritten) {
    // The default mode has to come first, because the mode set for the second pass stays on for
    // the session.
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        if (mode[0] != '\0') {
            // Added to the mode in force, so the server's other settings still apply.
            Run("set session sql_mode = concat(@@sql_mode, '," + std::string(mode) + "')");
            // If the mode did not take, the second pass would repeat the first and prove nothing
            // about doubled quotes.
            ASSERT_NE(Scalar("select @@session.sql_mode").find(mode), std::string::npos);
        }
        HostileTextRoundTrip(mode[0] == '\0' ? "texts" : "texts_nbe");
    }
}

void ProductionDatasetTest::HostileTextRoundTrip(const std::string& base) {
    // The table that the injected statements try to drop. If a text broke out of its literal, the
    // count at the end would fail on a missing table.
    const std::string victim = Table(base + "_victim", "k int");
    const std::string table = Table(base, "k int primary key, v varchar(100)");
    // The backslash before a quote is the hard case. Doubling just the quote turns \' into \'',
    // and where backslash escapes are on the first quote is then escaped and the second ends the
    // literal. Doubling backslashes where they are plain characters would store too many of them.
    const std::u16string values[] = {
        u"O'Brien",
        u"''",
        u"back\\slash\\",
        u"\\'",
        u"\"double\"",
        std::u16string(u"nul\0inside", 10),
        u"line1\nline2\r\nline3\r",
        u"ñ Ñ á é í ó ú ü €",
        u"x'); drop table articulos; --",
        u"x'); drop table " + Utf16FromUtf8(victim) + u"; --",
        u"x\\'); drop table " + Utf16FromUtf8(victim) + u"; --",
        u"%_ \x1A \t `ident`",
    };
    OwnedDecl decl("texts", "select * from " + table,
                   {{"k", Kind::Integer}, {"v", Kind::WideString, 100}});
    ProductionDataset texts(decl.Decl(), *connection);
    texts.Open();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        texts.Append();
        texts.FieldByName("k").AsInteger(static_cast<int>(i));
        texts.FieldByName("v").AsWideString(values[i]);
        texts.Post();
    }
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        // Compared as the server's own hex, so that neither the decoding on the way back nor the
        // stop at a NUL can hide a difference.
        EXPECT_EQ(Scalar("select hex(v) from " + table + " where k = " + std::to_string(i)),
                  Hex(Utf8FromUtf16(values[i])));
    }
    EXPECT_EQ(Scalar("select count(*) from " + victim), "0");  // still there

    OwnedDecl again("check", "select * from " + table + " order by k",
                    {{"k", Kind::Integer}, {"v", Kind::WideString, 100}});
    ProductionDataset read(again.Decl(), *connection);
    read.Open();
    for (const auto& value : values) {
        // Reading through a field stops at the first NUL: "nul\0inside" comes back as "nul",
        // although the ten characters are stored.
        EXPECT_EQ(read.FieldByName("v").AsString(), UpToNul(value));
        read.Next();
    }
}

// A German locale built into a directory of its own, in force while the object lives.
class CommaLocale {
  public:
    // The locale is built under the temporary directory, so nothing has to be installed on the
    // system, and the process id keeps parallel runs apart. If the source is missing or localedef
    // fails, the object stays inactive and the destructor still removes the directory.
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
        // LOCPATH has to be set before this call, as that is where the C library looks for the
        // locale.
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() {
        // The locale belongs to the whole process, so it goes back to "C", which a program starts
        // with, or later tests would format numbers with a comma. The directory is removed last,
        // when it is no longer in use.
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
        std::filesystem::remove_all(dir_);
    }
    bool Active() const { return active_; }

  private:
    std::filesystem::path dir_;
    bool active_ = false;
};

TEST_F(ProductionDatasetTest, AQuantityIsSentWithAPointUnderACommaLocale) {
    const CommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "localedef or the de_DE locale source is missing";
    char shown[16];
    std::snprintf(shown, sizeof shown, "%.1f", 2.5);
    ASSERT_STREQ(shown, "2,5");  // the locale really writes a comma

    const std::string table = Pendientes();
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOf(kPedPendientes));
    ProductionDataset lines(decl.Decl(), *connection);
    lines.Open();
    PostLine(lines, 1, 2.5, u"");
    // A number of this size would also show a thousands separator, and its fraction, an eighth, is
    // exact in binary.
    PostLine(lines, 2, 1234567.125, u"");
    // The server formats this text itself, so its points say nothing about the client. What counts
    // is that the values arrived: 2,5 in an insert would have read as two values.
    EXPECT_EQ(Scalar("select group_concat(cantidad order by idlinped) from " + table),
              "2.5,1234567.125");
}

// There is no transaction, so a row goes to the server at its own Post. The duplicate is therefore
// reported by that call, and the two rows before it stay.
TEST_F(ProductionDatasetTest, ADuplicateKeyFailsAndKeepsTheRowsBeforeIt) {
    const std::string table = Pendientes();
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOf(kPedPendientes));
    ProductionDataset lines(decl.Decl(), *connection);
    lines.Open();
    PostLine(lines, 1, 1, u"first");
    PostLine(lines, 2, 1, u"second");
    const auto duplicate = test::Thrown<SqlError>([&] { PostLine(lines, 1, 1, u"again"); });
    ASSERT_TRUE(duplicate);
    // The server joins the five key columns with hyphens, so the message also shows that ide, ids,
    // idanyo, idped and idlinped make up the key.
    EXPECT_STREQ(duplicate->what(), "SQL Error: Duplicate entry 'E1-A-2024-7-1' for key 'PRIMARY'");
    EXPECT_EQ(duplicate->Number(), 1062);
    EXPECT_EQ(lines.GetState(), Dataset::State::Insert);
    EXPECT_EQ(lines.FieldByName("observaciones").AsString(), u"again");
    // Closing gives up the refused row and does not try to post it again.
    lines.Close();
    EXPECT_EQ(lines.GetState(), Dataset::State::Inactive);
    EXPECT_EQ(Scalar("select group_concat(observaciones order by idlinped) from " + table),
              "first,second");
}

TEST_F(ProductionDatasetTest, AFurtherColumnTakesItsDefault) {
    // Two columns that no field covers. The insert must leave them to the server, which fills in
    // 'def' for one and NULL for the other.
    const std::string table = Pendientes("extra varchar(10) default 'def', extra2 int");
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOf(kPedPendientes));
    ProductionDataset lines(decl.Decl(), *connection);
    lines.Open();
    PostLine(lines, 1, 1, u"r");
    // coalesce is needed because concat gives NULL as soon as one part is NULL.
    EXPECT_EQ(Scalar("select concat(extra, '/', coalesce(extra2, 'null')) from " + table),
              "def/null");
}

TEST_F(ProductionDatasetTest, GuardQueriesCountTheirRows) {
    const std::string table = Table("guard", "k int");
    Run("insert into " + table + " values (1), (2), (3)");
    qaux->SQL.Clear();
    qaux->SQL.Add("select * from " + table + " where k > 1");
    qaux->Open();
    EXPECT_EQ(qaux->RecordCount(), 2);

    qaux->SQL.Clear();  // a new text closes the dataset
    EXPECT_FALSE(qaux->Active());
    // A closed dataset refuses to count instead of answering 0, so a query that was not opened
    // cannot pass for one that found nothing.
    EXPECT_EQ(test::ThrownText<Error>([&] { qaux->RecordCount(); }),
              "qaux: Cannot perform this operation on a closed dataset");
    qaux->SQL.Add("select * from " + table + " where k > 10");
    qaux->Open();
    EXPECT_EQ(qaux->RecordCount(), 0);
    // No rows is still a result: the dataset is open and stands at its end.
    EXPECT_TRUE(qaux->Active());
    EXPECT_TRUE(qaux->Eof());
}

TEST_F(ProductionDatasetTest, ExecSqlReportsAffectedRows) {
    const std::string table = Table("exec", "k int, v varchar(5)");
    EXPECT_EQ(Run("insert into " + table + " values (1, 'a'), (2, 'a'), (3, 'b')"), 3);
    // The server counts rows it changed and not rows it matched. Two rows match here but hold 'a'
    // already, hence 0, while the delete below reports both.
    EXPECT_EQ(Run("update " + table + " set v = 'a' where v = 'a'"), 0);  // nothing to change
    EXPECT_EQ(Run("update " + table + " set v = 'c' where k = 99"), 0);
    EXPECT_EQ(Run("delete from " + table + " where v = 'a'"), 2);

    // ExecSQL closes an open dataset, and a query through it leaves nothing pending.
    qaux->SQL.Clear();
    qaux->SQL.Add("select * from " + table);
    qaux->Open();
    // The text is a select, so its result must be taken off the connection, or the client library
    // would refuse the next statement as out of order.
    qaux->ExecSQL();
    EXPECT_FALSE(qaux->Active());
    EXPECT_EQ(Scalar("select count(*) from " + table), "1");
}

TEST_F(ProductionDatasetTest, StatementFailures) {
    struct Case {
        std::string sql;
        bool open;  // else ExecSQL
        std::string message;
    };
    // An empty text and one of blanks are refused alike. The set statement runs but yields no rows
    // to open, so it fails under Open with a message of its own.
    const Case cases[] = {
        {"", false, "SQL Query is empty"},
        {"  \n ", true, "SQL Query is empty"},
        {"set @zv_unused = 1", true, "Can not open a Resultset"},
        {"select * from zv_no_such_table", true,
         "SQL Error: Table 'manufab.zv_no_such_table' doesn't exist"},
        {"delete from zv_no_such_table", false,
         "SQL Error: Table 'manufab.zv_no_such_table' doesn't exist"},
        {"select 1; select 2", false,
         "SQL Error: You have an error in your SQL syntax; check the manual that corresponds to "
         "your MariaDB server version for the right syntax to use near 'select 2' at line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The cases share one dataset, so each one also shows that the failure before it left qaux
        // fit for a new text.
        qaux->SQL.Clear();
        qaux->SQL.Add(c.sql);
        EXPECT_EQ(test::ThrownText<Error>([&] { c.open ? qaux->Open() : qaux->ExecSQL(); }),
                  c.message);
        EXPECT_FALSE(qaux->Active());
    }
}

TEST_F(ProductionDatasetTest, ASecondOpenSendsNoQuery) {
    const std::string table = Pendientes();
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOf(kPedPendientes));
    ProductionDataset lines(decl.Decl(), *connection);
    // Connecting first keeps whatever the connect itself sends out of the difference.
    connection->Connected(true);
    const long long before = ComSelect();
    lines.Open();
    const long long afterFirst = ComSelect();
    lines.Open();
    const long long afterSecond = ComSelect();
    EXPECT_EQ(afterFirst - before, 1);
    EXPECT_EQ(afterSecond - afterFirst, 0);
}

TEST_F(ProductionDatasetTest, NamesThatNeedQuotingStillTakeRows) {
    // The names need quoting in the insert: order and desc are reserved words, and the other holds
    // a blank. The field is asked for as desc though the column is Desc, as letter case plays no
    // part.
    const std::string table = Table("quoted", "`order` int, `my col` varchar(10), `Desc` date");
    ProductionDataset open(kQaux, *connection);
    open.SQL.Add("select * from " + table);
    open.Open();
    open.Append();
    open.FieldByName("order").AsInteger(5);
    open.FieldByName("my col").AsWideString(u"v");
    open.FieldByName("desc").AsDateTime(44368);
    open.Post();
    EXPECT_EQ(Scalar("select concat(`order`, `my col`, `Desc`) from " + table), "5v2021-06-21");
}

TEST_F(ProductionDatasetTest, AComputedResultTakesNoRows) {
    qaux->SQL.Add("select 1 as a");
    qaux->Open();
    // Append is accepted, since the result has a field to fill. The refusal comes at Post, because
    // a computed column belongs to no table that could take the row.
    qaux->Append();
    EXPECT_THROW(qaux->Post(), Error);
}

}  // namespace
}  // namespace zv
