// Rows into a table as multi-row INSERTs: a statement goes out when a batch is full or when the
// caller flushes, never otherwise, and must affect exactly its rows.
#include "db/production/row_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <ostream>
#include <string>

#include "db/production/mysql_session.h"
#include "db/production/sql_error.h"
#include "platform/error.h"
#include "tests/db/production_fixture.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

constexpr int kRows = 1200;  // more than one batch as the program sends them

std::string Repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Texts chosen so that rows of very different lengths follow one another: three-byte
// characters, characters the escaping doubles, empty text.
std::string Text(int i) {
    switch (i % 7) {
        case 0:
            return std::string(400, static_cast<char>('a' + i % 26));
        case 1:
            return Repeated("€", 100);
        case 2:
            return std::string(100, '\'');
        case 3:
            return std::string(150, '\\');
        case 4:
            return "";
        case 5:
            return "O'Brien \"x\" \n ñ";
        default:
            return Repeated("ñ", 101);
    }
}

class RowWriterTest : public test::ProductionTest {
  protected:
    std::string Texts(std::string_view base) {
        return Table(base, "k int primary key, v varchar(4000)");
    }
    static std::string Head(const std::string& table) {
        return "INSERT INTO " + table + " (k, v) VALUES ";
    }
    // One row's values, the text escaped for the session.
    std::string Values(int k, std::string_view text) {
        std::string values(1, '(');
        values.append(std::to_string(k)).append(", '");
        connection->Session().AppendEscaped(values, text);
        return values + "')";
    }
    void Write(RowWriter& writer, int rows) {
        for (int i = 0; i < rows; ++i)
            writer.Add(Values(i, Text(i)));
    }

    std::string Digest(const std::string& table) {
        Run("set session group_concat_max_len = 100000000");
        return Scalar("select md5(group_concat(k, '|', hex(v) order by k separator '\\n')) from " +
                      table);
    }
    long long Inserts() {
        return std::stoll(
            Scalar("select variable_value from information_schema.session_status "
                   "where variable_name = 'Com_insert'"));
    }
};

struct BatchCase {
    const char* name;
    RowBatch limits;
    long long fewestInserts;
    long long mostInserts;
};

// Names the case in test listings, instead of its bytes.
void PrintTo(const BatchCase& c, std::ostream* out) {
    *out << c.name;
}

class BatchLimitsTest : public RowWriterTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchLimitsTest, BatchedRowsEqualRowsSentOneByOne) {
    const BatchCase& c = GetParam();
    const std::string single = Texts("single");
    const std::string batched = Texts("batched");
    connection->Batches({512 * 1024, 1});
    {
        RowWriter writer(*connection, Head(single));
        Write(writer, kRows);
        writer.Flush();
    }

    connection->Batches(c.limits);
    const long long before = Inserts();
    RowWriter writer(*connection, Head(batched));
    Write(writer, kRows);
    writer.Flush();
    const long long inserts = Inserts() - before;

    EXPECT_EQ(writer.Written(), kRows);
    EXPECT_EQ(Scalar("select count(*) from " + batched), std::to_string(kRows));
    EXPECT_EQ(Digest(batched), Digest(single));
    EXPECT_GE(inserts, c.fewestInserts);
    EXPECT_LE(inserts, c.mostInserts);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchLimitsTest,
    ::testing::Values(BatchCase{"AsTheProgramSendsThem", {}, 2, 2},
                      BatchCase{"SevenRowsEach", {512 * 1024, 7}, 172, 172},
                      BatchCase{"FourKilobytesEach", {4096, 1000}, 50, kRows - 1},
                      BatchCase{"EveryRowAloneWhenOneOverflows", {1, 1000}, kRows, kRows}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowWriterTest, ABatchNeverExceedsAQuarterOfTheServersPacket) {
    const std::string table = Texts("quarter");
    const std::size_t quarter = std::stoull(Scalar("select @@max_allowed_packet")) / 4;
    connection->Batches(
        {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max()});
    // Half as much again as a quarter: one statement would still pass the server, two must go.
    const std::string text(3000, 'q');
    const int rows = static_cast<int>(quarter / text.size() * 3 / 2);
    const long long before = Inserts();
    RowWriter writer(*connection, Head(table));
    for (int i = 0; i < rows; ++i)
        writer.Add(Values(i, text));
    writer.Flush();
    EXPECT_EQ(Inserts() - before, 2);
    EXPECT_EQ(Scalar("select count(*) from " + table), std::to_string(rows));
}

TEST_F(RowWriterTest, NothingIsSentUntilABatchIsFullOrFlushed) {
    const std::string table = Texts("held");
    const long long before = Inserts();
    // A writer abandoned by a failure with rows unflushed sends none of them.
    EXPECT_THROW(
        {
            RowWriter writer(*connection, Head(table));
            writer.Add(Values(1, "a"));
            writer.Add(Values(2, "b"));
            EXPECT_EQ(Scalar("select count(*) from " + table), "0");
            writer.Flush();
            writer.Flush();  // nothing more to send
            EXPECT_EQ(writer.Written(), 2);
            EXPECT_EQ(Scalar("select count(*) from " + table), "2");
            writer.Add(Values(3, "c"));
            throw Error("the cycle failed");
        },
        Error);
    EXPECT_EQ(Inserts() - before, 1);
    EXPECT_EQ(Scalar("select group_concat(v order by k) from " + table), "a,b");
}

TEST_F(RowWriterTest, ABatchThatAffectsOtherThanItsRowsFails) {
    const std::string table = Texts("ignored");
    Run("insert into " + table + " values (1, 'x')");
    const std::string ignore = "INSERT IGNORE INTO " + table + " (k, v) VALUES ";
    {
        RowWriter writer(*connection, ignore);
        writer.Add("(1, 'y')");
        const auto failed = test::Thrown<Error>([&] { writer.Flush(); });
        ASSERT_TRUE(failed);
        EXPECT_STREQ(failed->what(),
                     "0 record(s) updated. Only one record should have been updated.");
        EXPECT_EQ(failed->kind(), Error::Kind::Failed);
        EXPECT_EQ(writer.Written(), 0);
    }
    RowWriter writer(*connection, ignore);
    writer.Add("(2, 'y')");
    writer.Add("(1, 'y')");
    writer.Add("(3, 'y')");
    EXPECT_EQ(test::ThrownText<Error>([&] { writer.Flush(); }),
              "2 record(s) updated. Only 3 records should have been updated.");
}

TEST_F(RowWriterTest, ARowTheServerRefusesFailsWithItsTextAndTheBatchesBeforeItStay) {
    const std::string table = Texts("duplicate");
    RowWriter writer(*connection, Head(table));
    writer.Add(Values(1, "first"));
    writer.Add(Values(2, "second"));
    writer.Flush();
    writer.Add(Values(1, "again"));
    const auto duplicate = test::Thrown<SqlError>([&] { writer.Flush(); });
    ASSERT_TRUE(duplicate);
    EXPECT_STREQ(duplicate->what(), "SQL Error: Duplicate entry '1' for key 'PRIMARY'");
    EXPECT_EQ(duplicate->Number(), 1062);
    EXPECT_EQ(duplicate->kind(), Error::Kind::BadData);
    EXPECT_EQ(writer.Written(), 2);
    EXPECT_EQ(Scalar("select group_concat(v order by k) from " + table), "first,second");

    // The refused batch is not sent again.
    writer.Add(Values(3, "third"));
    writer.Flush();
    EXPECT_EQ(writer.Written(), 3);
    EXPECT_EQ(Scalar("select group_concat(v order by k) from " + table), "first,second,third");
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

using RowWriterEndTest = RowWriterTest;

// Rows never sent, with no failure to account for them, are a caller's mistake that would
// otherwise lose them without a word.
TEST_F(RowWriterEndTest, RowsNeverSentEndTheProcess) {
    const std::string table = Texts("unsent");
    EXPECT_DEATH(
        {
            auto own = test::ServerConnection();  // the child's own session, not the test's
            RowWriter writer(*own, Head(table));
            writer.Add("(1, 'never sent')");
        },
        "programming error: a RowWriter was destroyed with rows never sent");
    EXPECT_EQ(Scalar("select count(*) from " + table), "0");
}

}  // namespace
}  // namespace zv
