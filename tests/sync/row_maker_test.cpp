// ERP rows made into the rows a table is to hold, by the field rules, without a server.
#include "sync/row_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "db/ole_date.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using Cells = std::vector<std::string>;

// A row of the target's ERP query: NULL everywhere but where set.
struct ErpRow {
    // One value per column of the target, in the same order. The target is kept by reference and
    // has to outlive the row, as the constant tables do.
    explicit ErpRow(const TargetTable& target) : target(target), values(target.columns.size()) {}
    // Finds the column by its ERP name, so a case does not depend on positions. It returns the row
    // itself so that calls can be chained, and a second Set of the same name replaces the first.
    ErpRow& Set(std::string_view source, Value value) {
        for (std::size_t i = 0; i < target.columns.size(); ++i) {
            if (target.columns[i].source == source) {
                values[i] = std::move(value);
                return *this;
            }
        }
        // A misspelt name fails the test here; otherwise the case would go on to check a row in
        // which the field is still NULL.
        ADD_FAILURE() << "no source column " << source;
        return *this;
    }
    const TargetTable& target;
    std::vector<Value> values;
};

class RowMakerTest : public ::testing::Test {
  protected:
    // The cells made of `row`.
    Cells Made(const ErpRow& row) {
        WantedRows rows(row.target.columns.size());
        RowMaker maker(row.target, cp1252, rows);
        maker.Row(row.values);
        EXPECT_EQ(rows.Size(), 1u);
        // The cells are copied into strings because `rows` ends with this function.
        Cells cells;
        for (std::size_t c = 0; c < rows.Width(); ++c)
            cells.emplace_back(rows.Cell(0, c));
        return cells;
    }

    // The error making `row` fails with; no row is made.
    Error Refused(const ErpRow& row) {
        WantedRows rows(row.target.columns.size());
        RowMaker maker(row.target, cp1252, rows);
        const auto error = test::Thrown<Error>([&] { maker.Row(row.values); });
        // A row refused halfway must not leave the cells already made behind as a row.
        EXPECT_EQ(rows.Size(), 0u);
        return error.value_or(Error("(nothing thrown)"));
    }

    CodePage cp1252{"CP1252"};
};

TEST_F(RowMakerTest, EachCellIsMadeAsItsFieldReadsAndItsColumnWritesIt) {
    ErpRow line(kSnapshotTable);
    line.Set("codemp", u"Łódź")  // through the code page
        .Set("codser", u"ABC")   // cut to the ERP field's 2 bytes
        .Set("codeje", std::int64_t{-2147483648})
        .Set("codped", 100.5)  // halves to even
        .Set("linped", 2.5)
        .Set("numlin", 3.5)
        .Set("codart", u"ART\U0001F600")  // beyond the BMP: one mark on the connection
        .Set("cantidad", 1.5)
        .Set("desart", u"Tornillo ñ   ")
        // Cut to the column's 100 units; the pair at the cut stays whole.
        .Set("ObsLin", std::u16string(98, u'a') + u"\U0001F600z");
    EXPECT_EQ(Made(line), (Cells{"Lódz", "AB", "-2147483648", "100", "2", "4", "ART?", "1.5",
                                 "Tornillo ñ   ", std::string(98, 'a') + "?"}));

    line.Set("ObsLin", std::u16string(99, u'b') + u"\U0001F600");  // would split the pair
    // The length is given because a string built from the bare literal would stop at the NUL and
    // never carry the junk: 2 + 1 + 4 units make 7.
    line.Set("codemp", std::u16string(u"E1\0junk", 7));            // text ends at a NUL
    line.Set("cantidad", -0.25);
    const Cells cells = Made(line);
    EXPECT_EQ(cells[0], "E1");
    EXPECT_EQ(cells[7], "-0.25");
    // The pair would take units 100 and 101 of a column of 100, so it is dropped whole: 99 letters
    // remain, with no question mark for half a character.
    EXPECT_EQ(cells[9], std::string(99, 'b'));
}

// Text becomes empty and numbers become 0, while a date becomes 1899-12-30, the day that the OLE
// value 0 stands for.
TEST_F(RowMakerTest, NullGivesTheKindsEmptyValue) {
    EXPECT_EQ(Made(ErpRow(kSnapshotTable)), (Cells{"", "", "0", "0", "0", "0", "", "0", "", ""}));
    EXPECT_EQ(Made(ErpRow(kStagingTable)),
              (Cells{"", "", "0", "0", "1899-12-30", "1899-12-30", "", "", "", "", "", ""}));
}

// The range is checked on the rounded value: 2147483647.5 rounds to 2147483648, one beyond the
// largest Integer. NaN and the infinities are refused in the same way, with the value as it was
// read in the message.
TEST_F(RowMakerTest, AFloatOutsideTheIntegerRangeIsRefusedNamingQueryFieldAndValue) {
    const struct {
        const char* field;
        double value;
        const char* message;
    } cases[] = {
        {"codped", 3e9,
         "sqlpedpendientes: Value 3000000000 of field 'codped' is outside the Integer range"},
        {"linped", 2147483647.5,
         "sqlpedpendientes: Value 2147483647.5 of field 'linped' is outside the Integer range"},
        {"numlin", std::nan(""),
         "sqlpedpendientes: Value nan of field 'numlin' is outside the Integer range"},
        {"numlin", -INFINITY,
         "sqlpedpendientes: Value -inf of field 'numlin' is outside the Integer range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // All other fields are NULL, which is accepted, so the refusal can only come from the
        // field under test.
        const Error error = Refused(ErpRow(kSnapshotTable).Set(c.field, c.value));
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(error.kind(), Error::Kind::BadData);
    }
}

// This column stays a floating-point number, so no Integer range applies; what is refused is a
// value that has no digits to write.
TEST_F(RowMakerTest, ANumberThatIsNotFiniteIsRefusedNamingTheColumn) {
    for (double v : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        SCOPED_TRACE(v);
        const Error error = Refused(ErpRow(kSnapshotTable).Set("cantidad", v));
        EXPECT_STREQ(error.what(), "pedpendientes: Field 'cantidad' holds no finite number");
        EXPECT_EQ(error.kind(), Error::Kind::BadData);
    }
}

// Rounding to the millisecond comes before the day is taken: 23:59:59.9996 becomes midnight of the
// 22nd, while .9994 becomes .999 and stays on the 21st. In an OLE date the whole part alone names
// the day, also below zero, so -1.25 is day -1 and -0.5 is day 0.
TEST_F(RowMakerTest, ADateKeepsTheDayOfTheValueRoundedToTheMillisecond) {
    const struct {
        const char* what;
        double value;
        const char* day;
    } cases[] = {
        {"afternoon", OleFromCivil({2021, 6, 21, 15, 30}), "2021-06-21"},
        {"late millisecond rounds up", OleFromCivil({2021, 6, 21, 23, 59, 59, 999'600'000}),
         "2021-06-22"},
        {"earlier millisecond stays", OleFromCivil({2021, 6, 21, 23, 59, 59, 999'400'000}),
         "2021-06-21"},
        {"midnight", OleFromCivil({2021, 6, 21}), "2021-06-21"},
        {"zero is the epoch", 0.0, "1899-12-30"},
        {"negative names the day", -1.25, "1899-12-29"},
        {"minus half a day is still day zero", -0.5, "1899-12-30"},
        {"leap day", OleFromCivil({2024, 2, 29, 12}), "2024-02-29"},
        {"far past", OleFromCivil({1601, 1, 1}), "1601-01-01"},
        {"last day", OleFromCivil({9999, 12, 31, 23, 59, 59}), "9999-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cell 5 is the one made of fecser, so the index has to follow if the staging table's
        // columns move.
        EXPECT_EQ(Made(ErpRow(kStagingTable).Set("fecser", c.value))[5], c.day);
    }
}

// 1e300 is finite and still refused, so a check for finite numbers alone would not do. Unlike the
// messages for numbers, this one names no field.
TEST_F(RowMakerTest, AValueThatNamesNoDayIsRefused) {
    for (double v : {1e300, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(v);
        const Error error = Refused(ErpRow(kStagingTable).Set("fecped", v));
        EXPECT_STREQ(error.what(), "Invalid date value");
        EXPECT_EQ(error.kind(), Error::Kind::BadData);
    }
}

TEST_F(RowMakerTest, RowsAddUpUntilARestartForgetsThem) {
    WantedRows rows(kSnapshotTable.columns.size());
    int calls = 0;
    // The callback runs once for every row made, hence 3 calls after 3 rows.
    RowMaker maker(kSnapshotTable, cp1252, rows, [&] { ++calls; });
    ErpRow line(kSnapshotTable);
    for (int i = 1; i <= 3; ++i)
        maker.Row(line.Set("codeje", std::int64_t{i}).values);
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(rows.Size(), 3u);
    EXPECT_EQ(rows.Cell(2, 2), "3");

    // Restart empties the rows the maker was given and leaves it usable, so the next row is number
    // 0 again. Without that, rows made before a restart would be there twice when the query is
    // read anew.
    maker.Restart();
    EXPECT_EQ(rows.Size(), 0u);
    maker.Row(line.Set("codeje", std::int64_t{9}).values);
    ASSERT_EQ(rows.Size(), 1u);
    EXPECT_EQ(rows.Cell(0, 2), "9");
}

}  // namespace
}  // namespace zv
