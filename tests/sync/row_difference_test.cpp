// Which rows a table must lose and gain to hold the wanted rows, key by key.
#include "sync/row_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/text.h"

namespace zv {
namespace {

// A row of (text key, whole key, text value); "~" stands for NULL.
using Cells = std::vector<std::string>;

Value Text(const std::string& cell) {
    return cell == "~" ? Value{} : Value{Utf16FromUtf8(cell)};
}

std::vector<Value> Values(const std::vector<Cells>& rows) {
    std::vector<Value> values;
    for (const auto& row : rows) {
        values.push_back(Text(row[0]));
        values.push_back(std::int64_t{std::stoll(row[1])});
        values.push_back(Text(row[2]));
    }
    return values;
}

struct DifferenceCase {
    const char* name;
    std::vector<Cells> wanted;
    std::vector<Cells> stored;
    long long kept;
    std::vector<std::string> deletes;  // "k|n" of each key to delete, sorted
    long long deletedRows;
    std::vector<std::uint32_t> inserts;
};

class RowDifferenceTest : public testing::TestWithParam<DifferenceCase> {};

TEST_P(RowDifferenceTest, KeepsDeletesAndInserts) {
    const auto& c = GetParam();
    const WantedRows wanted(Values(c.wanted), 3);
    const int key[] = {0, 1};
    RowDifference difference(wanted, key);
    const auto stored = Values(c.stored);
    for (std::size_t i = 0; i < c.stored.size(); ++i)
        difference.AddStored(Row(stored).subspan(i * 3, 3));

    std::vector<std::string> deletes;
    const long long rows = difference.Deletes([&](Row k) {
        ASSERT_EQ(k.size(), 2u);
        deletes.push_back(Utf8FromUtf16(std::get<std::u16string>(k[0])) + "|" +
                          std::to_string(std::get<std::int64_t>(k[1])));
    });
    std::ranges::sort(deletes);
    EXPECT_EQ(deletes, c.deletes);
    EXPECT_EQ(rows, c.deletedRows);
    EXPECT_EQ(difference.Inserts(), c.inserts);
    EXPECT_EQ(difference.Kept(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowDifferenceTest,
    testing::Values(
        DifferenceCase{"EmptyTable",
                       {{"a", "1", "x"}, {"b", "2", "y"}, {"a", "1", "x"}},
                       {},
                       0,
                       {},
                       0,
                       {0, 1, 2}},
        DifferenceCase{"SameRowsInAnotherOrder",
                       {{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}},
                       {{"c", "3", "z"}, {"a", "1", "x"}, {"b", "2", "y"}},
                       3,
                       {},
                       0,
                       {}},
        DifferenceCase{"AChangedValueRewritesItsKey",
                       {{"a", "1", "x"}, {"b", "2", "new"}},
                       {{"a", "1", "x"}, {"b", "2", "old"}},
                       1,
                       {"b|2"},
                       1,
                       {1}},
        DifferenceCase{"KeysNothingWantsGoWithAllTheirRows",
                       {{"a", "1", "x"}},
                       {{"z", "9", "p"}, {"a", "1", "x"}, {"z", "9", "q"}, {"y", "8", "r"}},
                       1,
                       {"y|8", "z|9"},
                       3,
                       {}},
        DifferenceCase{"DuplicatesMatchAsMultisets",
                       {{"a", "1", "x"}, {"a", "1", "x"}, {"b", "2", "y"}, {"b", "2", "y"}},
                       {{"a", "1", "x"}, {"a", "1", "x"}, {"b", "2", "y"}},
                       2,
                       {"b|2"},
                       1,
                       {2, 3}},
        DifferenceCase{"AStoredDuplicateIsOneTooMany",
                       {{"a", "1", "x"}},
                       {{"a", "1", "x"}, {"a", "1", "x"}},
                       0,
                       {"a|1"},
                       2,
                       {0}},
        DifferenceCase{
            "ANullIsNeverTakenAsKnown", {{"a", "1", "~"}}, {{"a", "1", "~"}}, 0, {"a|1"}, 1, {0}},
        DifferenceCase{"LetterCaseAndBlanksMakeOtherKeys",
                       {{"a", "1", "x"}},
                       {{"A", "1", "x"}, {"a ", "1", "x"}},
                       0,
                       {"A|1", "a |1"},
                       2,
                       {0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
