// Which rows a table must lose and gain to hold the wanted rows, key by key.
#include "sync/row_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zv {
namespace {

// Cells as a read of the column gives them back; "~" stands for a stored NULL.
using Cells = std::vector<std::string>;

// The columns of a case's rows and which of them are the key.
struct Layout {
    // One kind per column, in the order of a row's cells; it decides how two cells are compared.
    std::vector<Kind> kinds;
    // Positions in the row, so {0, 1} makes the first two columns the key.
    std::vector<std::size_t> key;
};

// Text key, whole key, text value.
const Layout kTextKey{{Kind::WideString, Kind::Integer, Kind::WideString}, {0, 1}};
// Whole key, number key, number value, day value.
const Layout kNumberKey{{Kind::Integer, Kind::Float, Kind::Float, Kind::Date}, {0, 1}};

// Begin hands out the string in which the row is written. Each cell is appended to it and closed
// with EndCell, even an empty one, or the cells after it would move one column to the left; Commit
// then makes the row count.
void Fill(WantedRows& rows, const std::vector<Cells>& cells) {
    for (const Cells& row : cells) {
        std::string& building = rows.Begin();
        for (const std::string& cell : row) {
            building += cell;
            rows.EndCell();
        }
        rows.Commit();
    }
}

// The mark "~" becomes a cell without a value, which keeps NULL apart from the empty text "". A
// case therefore cannot use "~" as a real value.
std::vector<StoredCell> Stored(const Cells& row) {
    std::vector<StoredCell> cells;
    for (const std::string& cell : row)
        cells.push_back(cell == "~" ? StoredCell() : StoredCell(cell));
    return cells;
}

struct DifferenceCase {
    const char* name;
    const Layout* layout;
    std::vector<Cells> wanted;
    std::vector<Cells> stored;
    // Stored rows that may stay as they are.
    long long kept;
    std::vector<std::string> deletes;  // "k|n" of each key to delete, sorted
    // Rows, not keys: in KeysNothingWantsGoWithAllTheirRows two keys are deleted, but z|9 has two
    // rows, so this is 3.
    long long deletedRows;
    // Positions in `wanted`, in ascending order.
    std::vector<std::uint32_t> inserts;
};

class RowDifferenceTest : public testing::TestWithParam<DifferenceCase> {};

// The key is the unit of change. If a key's stored rows are not the same multiset as its wanted
// rows, all of the stored ones go and all of the wanted ones are inserted. In
// DuplicatesMatchAsMultisets b|2 is stored once and wanted twice, so 1 row is deleted and rows 2
// and 3 are inserted, while both rows of a|1 stay.
TEST_P(RowDifferenceTest, KeepsDeletesAndInserts) {
    const auto& c = GetParam();
    const Layout& layout = *c.layout;
    WantedRows wanted(layout.kinds.size());
    Fill(wanted, c.wanted);
    // The wanted rows are complete before the difference is made over them, and every stored row
    // is added before the results are asked for.
    RowDifference difference(wanted, layout.kinds, layout.key);
    for (const Cells& row : c.stored)
        difference.AddStored(Stored(row));

    std::vector<std::string> deletes;
    // The callback gets the key's columns only, once for each key, while the returned count is of
    // the rows that go with them.
    const long long rows = difference.Deletes([&](StoredRow key) {
        // A failed ASSERT leaves only this lambda, which is allowed because it returns nothing;
        // the key's text is then missing from `deletes`.
        ASSERT_EQ(key.size(), layout.key.size());
        std::string text;
        for (std::size_t k = 0; k < key.size(); ++k) {
            if (k > 0)
                text += '|';
            // A NULL in the key must arrive as NULL, since deleting by an empty text would name
            // another key.
            text += key[k] ? *key[k] : std::string_view("~");
        }
        deletes.push_back(text);
    });
    // The order in which keys are handed out is left open, so they are sorted first. The inserts
    // are compared as they come.
    std::ranges::sort(deletes);
    EXPECT_EQ(deletes, c.deletes);
    EXPECT_EQ(rows, c.deletedRows);
    EXPECT_EQ(difference.Inserts(), c.inserts);
    EXPECT_EQ(difference.Kept(), c.kept);
}

// In AKeyWrittenOtherwiseIsStillTheKey 007 with 1.50 and 07 with 1.500 are both the key 7|1.5. One
// of the two rows equals the wanted row, but two are stored and one is wanted, so both go and the
// row is inserted again. The last argument turns the case names into test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowDifferenceTest,
    testing::Values(
        DifferenceCase{"EmptyTable",
                       &kTextKey,
                       {{"a", "1", "x"}, {"b", "2", "y"}, {"a", "1", "x"}},
                       {},
                       0,
                       {},
                       0,
                       {0, 1, 2}},
        DifferenceCase{"NothingWantedEmptiesTheTable",
                       &kTextKey,
                       {},
                       {{"a", "1", "x"}, {"b", "2", "y"}},
                       0,
                       {"a|1", "b|2"},
                       2,
                       {}},
        DifferenceCase{"SameRowsInAnotherOrder",
                       &kTextKey,
                       {{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}},
                       {{"c", "3", "z"}, {"a", "1", "x"}, {"b", "2", "y"}},
                       3,
                       {},
                       0,
                       {}},
        DifferenceCase{"AChangedValueRewritesItsKey",
                       &kTextKey,
                       {{"a", "1", "x"}, {"b", "2", "new"}},
                       {{"a", "1", "x"}, {"b", "2", "old"}},
                       1,
                       {"b|2"},
                       1,
                       {1}},
        DifferenceCase{"KeysNothingWantsGoWithAllTheirRows",
                       &kTextKey,
                       {{"a", "1", "x"}},
                       {{"z", "9", "p"}, {"a", "1", "x"}, {"z", "9", "q"}, {"y", "8", "r"}},
                       1,
                       {"y|8", "z|9"},
                       3,
                       {}},
        DifferenceCase{"DuplicatesMatchAsMultisets",
                       &kTextKey,
                       {{"a", "1", "x"}, {"a", "1", "x"}, {"b", "2", "y"}, {"b", "2", "y"}},
                       {{"a", "1", "x"}, {"a", "1", "x"}, {"b", "2", "y"}},
                       2,
                       {"b|2"},
                       1,
                       {2, 3}},
        DifferenceCase{"AStoredDuplicateIsOneTooMany",
                       &kTextKey,
                       {{"a", "1", "x"}},
                       {{"a", "1", "x"}, {"a", "1", "x"}},
                       0,
                       {"a|1"},
                       2,
                       {0}},
        DifferenceCase{"AStoredNullIsNoWantedValueNotEvenEmptyText",
                       &kTextKey,
                       {{"a", "1", ""}},
                       {{"a", "1", "~"}},
                       0,
                       {"a|1"},
                       1,
                       {0}},
        DifferenceCase{"AStoredNullKeyIsDeletedAsNull",
                       &kTextKey,
                       {{"", "1", "x"}},
                       {{"~", "1", "x"}, {"~", "1", "y"}},
                       0,
                       {"~|1"},
                       2,
                       {0}},
        DifferenceCase{"LetterCaseAndBlanksMakeOtherKeys",
                       &kTextKey,
                       {{"a", "1", "x"}},
                       {{"A", "1", "x"}, {"a ", "1", "x"}},
                       0,
                       {"A|1", "a |1"},
                       2,
                       {0}},
        DifferenceCase{"NumbersMatchByValueWhateverTheirDigits",
                       &kNumberKey,
                       {{"7", "0", "1.5", "2021-06-21"}, {"8", "-0", "0", "2021-06-21"}},
                       {{"007", "-0", "1.50", "2021-06-21"}, {"8", "0", "-0", "2021-06-21"}},
                       2,
                       {},
                       0,
                       {}},
        DifferenceCase{"OtherNumbersAndDaysDiffer",
                       &kNumberKey,
                       {{"7", "1.5", "1.5", "2021-06-21"}, {"8", "2", "2", "2021-06-21"}},
                       {{"7", "1.5", "1.25", "2021-06-21"}, {"8", "2", "2", "2021-06-22"}},
                       0,
                       {"7|1.5", "8|2"},
                       2,
                       {0, 1}},
        // The key to delete is the wanted one: the server reads it as the same number.
        DifferenceCase{"AKeyWrittenOtherwiseIsStillTheKey",
                       &kNumberKey,
                       {{"7", "1.5", "3", "2021-06-21"}},
                       {{"007", "1.50", "4", "2021-06-21"}, {"07", "1.500", "3", "2021-06-21"}},
                       0,
                       {"7|1.5"},
                       2,
                       {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Float cells match by value, so 1e+20 equals its written-out digits and the two zeros are equal.
// Integer cells ignore leading zeros but do not take 7.0 for 7. Text must match exactly, and so
// must a day: 2021-6-21 is not 2021-06-21. NULL matches nothing, not even an empty text or a zero.
TEST(CellMatch, ComparesAndHashesAsTheColumnsKindReadsTheValue) {
    const struct {
        Kind kind;
        const char* stored;  // "~": NULL
        const char* wanted;
        bool same;
    } cases[] = {
        {Kind::Float, "-0", "0", true},
        {Kind::Float, "0", "-0", true},
        {Kind::Float, "1.50", "1.5", true},
        {Kind::Float, "1e+20", "100000000000000000000", true},
        {Kind::Float, "1.5", "1.25", false},
        {Kind::Float, "~", "0", false},
        {Kind::Integer, "007", "7", true},
        {Kind::Integer, "-0", "0", true},
        {Kind::Integer, "7", "7.0", false},
        {Kind::Integer, "~", "", false},
        {Kind::WideString, "0", "-0", false},
        {Kind::WideString, "a", "a ", false},
        {Kind::WideString, "A", "a", false},
        {Kind::WideString, "~", "", false},
        {Kind::WideString, "", "", true},
        {Kind::Date, "2021-06-21", "2021-06-21", true},
        {Kind::Date, "2021-6-21", "2021-06-21", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.kind) << " " << c.stored << " " << c.wanted);
        const std::string stored = c.stored;
        const StoredCell cell = stored == "~" ? StoredCell() : StoredCell(stored);
        EXPECT_EQ(SameCell(c.kind, cell, c.wanted), c.same);
        if (c.same) {
            // Equal cells must hash alike, or a lookup by hash would miss a row that is there:
            // 1.50 and 1.5 need one hash. Different cells may share a hash, so nothing is asked of
            // them.
            EXPECT_EQ(HashCell(c.kind, cell), HashCell(c.kind, std::string_view(c.wanted)));
        }
    }
}

}  // namespace
}  // namespace zv
