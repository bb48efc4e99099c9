// Rows posted inside a transaction: held back and sent as multi-row inserts, visible to other
// sessions only at the commit, dropped by a rollback.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/production/production_tables.h"
#include "db/production/production_transaction.h"
#include "db/production/sql_error.h"
#include "db/text.h"
#include "tests/db/production_fixture.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using test::kPendientesColumns;
using test::OwnedDecl;

constexpr int kRows = 1200;  // more than one batch as the program sends them

// Copies the declared fields, so that a test can put the same fields over a table of its own.
std::vector<FieldDef> FieldsOfPendientes() {
    return {kPedPendientes.fields.begin(), kPedPendientes.fields.end()};
}

// Values of one row, chosen so that literals of very different lengths follow one another:
// remarks cut from 4000 characters, three-byte characters, characters the escaping doubles.
std::u16string Remark(int i) {
    // The observaciones field takes 100 characters, so the 4000 letters, the 150 backslashes and
    // the 101 ñ are cut, while the euro signs and the quotes fill it exactly.
    switch (i % 7) {
        case 0:
            return std::u16string(4000, u'a' + static_cast<char16_t>(i % 26));
        case 1:
            return std::u16string(100, u'€');
        case 2:
            return std::u16string(100, u'\'');
        case 3:
            return std::u16string(150, u'\\');
        case 4:
            return u"";
        case 5:
            return u"O'Brien \"x\" \n ñ";
        default:
            return std::u16string(101, u'ñ');
    }
}

double Quantity(int i) {
    const double values[] = {2.5, 0.1, 1e-7, -1e300, 0.333333333333333, 0, 123456.789};
    return values[i % 7];
}

// The whole row follows from i, and idlinped is i itself. Different numbers therefore give
// different keys and ordering by idlinped restores the order of posting, while posting the same i
// twice makes a duplicate key.
void PostLine(ProductionDataset& d, int i) {
    d.Append();
    d.FieldByName("ide").AsWideString(std::u16string(20, u'É'));
    d.FieldByName("ids").AsWideString(u"A");
    // Sign and length of the number change from row to row, which moves the place where a byte
    // limit falls.
    d.FieldByName("idanyo").AsInteger(i % 2 ? std::numeric_limits<std::int32_t>::min() : 2026);
    d.FieldByName("idped").AsInteger(i % 3 ? std::numeric_limits<std::int32_t>::max() : i);
    d.FieldByName("idlinped").AsInteger(i);
    d.FieldByName("numlinea").AsInteger(-i);
    d.FieldByName("idart").AsWideString(std::u16string(40, u'\\'));
    d.FieldByName("cantidad").AsFloat(Quantity(i));
    d.FieldByName("desart").AsWideString(i % 2 ? std::u16string(100, u'"') : u"Tornillo");
    d.FieldByName("observaciones").AsWideString(Remark(i));
    d.Post();
}

class ProductionBatchTest : public test::ProductionTest {
  protected:
    // The engine is changed after the table is made, so one list of columns serves tables with and
    // without transactions.
    std::string Lines(std::string_view base, std::string_view engine = "InnoDB") {
        const std::string table = Table(base, kPendientesColumns);
        Run("alter table " + table + " engine=" + std::string(engine));
        return table;
    }

    // Every column of every row, in key order, as one digest.
    std::string Digest(const std::string& table) {
        // group_concat cuts its result at this limit, and digests of cut text could agree although
        // later rows differ.
        Run("set session group_concat_max_len = 100000000");
        // The free texts go in as hex, so that a quote, a line break or a '|' inside them cannot
        // pass for a boundary between columns or rows.
        return Scalar(
            "select md5(group_concat(concat_ws('|', hex(ide), ids, idanyo, idped, idlinped, "
            "numlinea, hex(idart), cantidad, hex(desart), hex(observaciones)) order by idlinped "
            "separator '\\n')) from " +
            table);
    }

    // Com_insert counts the session's insert statements and not their rows, so the difference of
    // two readings tells how many statements carried the rows. Reading it is a select and adds
    // nothing.
    long long Inserts() {
        return std::stoll(
            Scalar("select variable_value from information_schema.session_status "
                   "where variable_name = 'Com_insert'"));
    }
};

struct BatchCase {
    const char* name;
    // First the most bytes in a statement, then the most rows; empty braces leave the defaults.
    RowBatch limits;
    long long fewestInserts;
    long long mostInserts;
};

class BatchLimitsTest : public ProductionBatchTest,
                        public ::testing::WithParamInterface<BatchCase> {};

// The first table is filled outside a transaction, a row at a time, and is the reference for the
// second, which gets the same rows in batches.
TEST_P(BatchLimitsTest, BatchedRowsEqualRowsPostedOneByOne) {
    const BatchCase& c = GetParam();
    const std::string single = Lines("single");
    const std::string batched = Lines("batched");
    {
        OwnedDecl decl("pedpendientes", "select * from " + single, FieldsOfPendientes());
        ProductionDataset lines(decl.Decl(), *connection);
        lines.Open();
        for (int i = 0; i < kRows; ++i)
            PostLine(lines, i);
    }

    // The limits and the first reading come after the reference table is filled, so its inserts
    // stay out of the count.
    connection->Batches(c.limits);
    const long long before = Inserts();
    {
        OwnedDecl decl("pedpendientes", "select * from " + batched, FieldsOfPendientes());
        ProductionDataset lines(decl.Decl(), *connection);
        ProductionTransaction transaction(*connection);
        lines.Open();
        for (int i = 0; i < kRows; ++i)
            PostLine(lines, i);
        // Rows still held back count as posted.
        EXPECT_EQ(lines.RecordCount(), kRows);
        transaction.Commit();
    }
    // Read after the commit, since that sends the last, partly filled batch.
    const long long inserts = Inserts() - before;

    EXPECT_EQ(Scalar("select count(*) from " + batched), std::to_string(kRows));
    EXPECT_EQ(Digest(batched), Digest(single));
    EXPECT_GE(inserts, c.fewestInserts);
    EXPECT_LE(inserts, c.mostInserts);
}

// 1200 rows at 7 a statement make 171 full ones and one of 3, so 172. The defaults send 1000 rows
// and then 200, so 2. With 4096 bytes the number depends on the literals, so a range is enough to
// show that rows share statements. A limit of one byte is too small for any row, yet each still
// goes, alone.
INSTANTIATE_TEST_SUITE_P(
    Batches, BatchLimitsTest,
    ::testing::Values(BatchCase{"AsTheProgramSendsThem", {}, 2, 2},
                      BatchCase{"SevenRowsEach", {512 * 1024, 7}, 172, 172},
                      BatchCase{"FourKilobytesEach", {4096, 1000}, 50, kRows - 1},
                      BatchCase{"EveryRowAloneWhenOneOverflows", {1, 1000}, kRows, kRows}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProductionBatchTest, OthersSeeNothingBeforeTheCommitAndARollbackDropsEverything) {
    const std::string table = Lines("lines");
    auto other = test::ServerConnection();
    ProductionDataset otherQaux(kQaux, *other);
    auto othersCount = [&] {
        // A second Open of an open dataset sends no query, so it is closed and given its text
        // again for each count.
        otherQaux.Close();
        otherQaux.SQL.Clear();
        otherQaux.SQL.Add("select cast(count(*) as char) from " + table);
        otherQaux.Open();
        return Utf8FromUtf16(otherQaux.Fields().at(0)->AsString());
    };

    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOfPendientes());
    ProductionDataset lines(decl.Decl(), *connection);
    {
        ProductionTransaction transaction(*connection);
        lines.Open();
        for (int i = 0; i < 1500; ++i)
            PostLine(lines, i);
        // Held rows go before any other statement on the connection, so it sees them all.
        EXPECT_EQ(Scalar("select count(*) from " + table), "1500");
        // The select before this one has pushed the held rows to the server, so it is the open
        // transaction that hides them here, not the batching.
        EXPECT_EQ(othersCount(), "0");
        PostLine(lines, 1500);  // held back when the guard goes
    }
    // This select would also push out a row that was still held, so a count of 1 would mean that
    // row 1500 outlived the rollback.
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");
    EXPECT_EQ(othersCount(), "0");

    // The connection works on, outside a transaction a row at a time again.
    lines.Close();
    lines.Open();
    PostLine(lines, 7);
    // Counted by the other session with no further statement on this connection, so a row still
    // held back would show as 0.
    EXPECT_EQ(othersCount(), "1");
}

TEST_F(ProductionBatchTest, ARefusedValueFailsAtItsPostAndTheHeldRowsStillGo) {
    const std::string table = Lines("lines");
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOfPendientes());
    ProductionDataset lines(decl.Decl(), *connection);
    ProductionTransaction transaction(*connection);
    lines.Open();
    PostLine(lines, 1);
    PostLine(lines, 2);
    // The refusal comes from this row's own Post and not from the commit, and the two rows held
    // before it are not touched.
    lines.Append();
    lines.FieldByName("cantidad").AsFloat(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(test::ThrownText<Error>([&] { lines.Post(); }),
              "pedpendientes: Field 'cantidad' holds no finite number");
    EXPECT_EQ(lines.GetState(), Dataset::State::Insert);
    // Close drops the refused row. Rows 1 and 2 have left the dataset already and wait on the
    // connection for the commit.
    lines.Close();
    transaction.Commit();
    EXPECT_EQ(Scalar("select group_concat(idlinped order by idlinped) from " + table), "1,2");
}

TEST_F(ProductionBatchTest, ARowTheServerRefusesInABatchFailsWithItsText) {
    const std::string table = Lines("lines");
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOfPendientes());
    ProductionDataset lines(decl.Decl(), *connection);
    {
        ProductionTransaction transaction(*connection);
        lines.Open();
        PostLine(lines, 1);
        PostLine(lines, 2);
        // The same key as the first row. The post succeeds because the row is just held; the
        // server sees the duplicate when Commit sends the batch.
        PostLine(lines, 1);
        const auto refused = test::Thrown<SqlError>([&] { transaction.Commit(); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(std::string(refused->what()).rfind("SQL Error: Duplicate entry ", 0), 0u)
            << refused->what();
        EXPECT_EQ(refused->Number(), 1062);
    }
    // Rows 1 and 2 went in the refused statement too, and the guard rolls back after the failed
    // commit.
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");
}

TEST_F(ProductionBatchTest, ATableWithoutTransactionsTakesBatchesAndKeepsThem) {
    const std::string table = Lines("lines", "MyISAM");
    OwnedDecl decl("pedpendientes", "select * from " + table, FieldsOfPendientes());
    ProductionDataset lines(decl.Decl(), *connection);
    {
        ProductionTransaction transaction(*connection);
        lines.Open();
        // The first 1000 rows fill a batch and are sent; the other 200 are still held when the
        // guard goes without a commit, and are dropped.
        for (int i = 0; i < 1200; ++i)
            PostLine(lines, i);
    }
    // Nothing to roll back in such a table: the rows sent stay.
    EXPECT_EQ(Scalar("select count(*) from " + table), "1000");
}

}  // namespace
}  // namespace zv
