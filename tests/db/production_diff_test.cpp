// Reading a table back and deleting by key, as a cycle does to write only the difference: text
// by its bytes, not by the collation, which ignores letter case and trailing blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/production/key_deletes.h"
#include "db/production/stored_rows.h"
#include "db/text.h"
#include "tests/db/production_fixture.h"

namespace zv {
namespace {

using test::OwnedDecl;

class StoredRowsTest : public test::ProductionTest {
  protected:
    void SetUp() override {
        ProductionTest::SetUp();
        table = Table("keyed", "k varchar(10), n int, v varchar(10)");
        Run("insert into " + table +
            " values ('b', 2, 'q'), ('a', 1, 'x'), ('A', 1, 'y'), ('a ', 1, 'z'), ('a', 1, "
            "'dup'), (NULL, 3, 'nul'), ('ñ', 4, 'n'), ('a', 0, 'w')");
    }

    // "k|n|v" of every row StoredRows gives, sorted.
    std::vector<std::string> Rows(ProductionDataset& d) {
        std::vector<std::string> rows;
        StoredRows stored(d);
        while (stored.Next()) {
            const auto& r = stored.Row();
            const auto* k = std::get_if<std::u16string>(&r[0]);
            rows.push_back((k ? Utf8FromUtf16(*k) : "NULL") + "|" +
                           std::to_string(std::get<std::int64_t>(r[1])) + "|" +
                           Utf8FromUtf16(std::get<std::u16string>(r[2])));
        }
        std::ranges::sort(rows);
        return rows;
    }

    std::string table;
    const std::vector<FieldDef> fields{
        {"k", Kind::WideString, 10}, {"n", Kind::Integer}, {"v", Kind::WideString, 10}};
    const int key[2] = {0, 1};
};

TEST_F(StoredRowsTest, EveryRowReadsBackAsStored) {
    OwnedDecl decl("keyed", "select * from " + table, fields);
    ProductionDataset d(decl.Decl(), *connection);
    d.OpenColumns();
    EXPECT_EQ(d.RecordCount(), 0);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"A|1|y", "NULL|3|nul", "a |1|z", "a|0|w",
                                                 "a|1|dup", "a|1|x", "b|2|q", "ñ|4|n"}));
}

TEST_F(StoredRowsTest, KeyDeletesRemoveOnlyRowsWhoseKeyReadsBackAsGiven) {
    OwnedDecl decl("keyed", "select * from " + table, fields);
    ProductionDataset d(decl.Decl(), *connection);
    d.OpenColumns();
    // Two keys a statement, so that the keys go in more than one.
    connection->Batches({512 * 1024, 2});
    KeyDeletes deletes(d, key);
    const std::vector<Value> keys[] = {{std::u16string(u"a"), std::int64_t{1}},
                                       {std::u16string(u"ñ"), std::int64_t{4}},
                                       {std::u16string(u"b"), std::int64_t{2}},
                                       {Value{}, std::int64_t{3}}};
    for (const auto& k : keys)
        deletes.Add(k);
    deletes.Flush();
    // Both rows "a|1"; not "A|1" nor "a |1", which the collation takes as equal; a NULL key
    // matches nothing.
    EXPECT_EQ(deletes.Deleted(), 4);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"A|1|y", "NULL|3|nul", "a |1|z", "a|0|w"}));
}

}  // namespace
}  // namespace zv
