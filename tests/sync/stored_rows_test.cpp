// Reading a table back and deleting by key, as a cycle does to write only the difference: text
// by its bytes, not by the collation, which ignores letter case and trailing blanks.
#include "sync/stored_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/production/mysql_session.h"
#include "sync/key_deletes.h"
#include "tests/db/production_fixture.h"

namespace zv {
namespace {

class StoredRowsTest : public test::ProductionTest {
  protected:
    void SetUp() override {
        ProductionTest::SetUp();
        table = Table("keyed", "k varchar(10), n int, v varchar(10)");
        Run("insert into " + table +
            " values ('b', 2, 'q'), ('a', 1, 'x'), ('A', 1, 'y'), ('a ', 1, 'z'), ('a', 1, "
            "'dup'), (NULL, 3, 'nul'), ('ñ', 4, 'n'), ('a', 0, 'w')");
    }

    // The cells of every row StoredRows gives, joined by "|", sorted; "NULL" for NULL.
    std::vector<std::string> Rows(std::span<const std::size_t> order) {
        std::vector<std::string> rows;
        StoredRows stored(connection->Session(), table, columns, order);
        while (stored.Next()) {
            std::string row;
            for (const StoredCell& cell : stored.Row()) {
                if (&cell != stored.Row().data())
                    row += '|';
                row += cell ? *cell : "NULL";
            }
            rows.push_back(row);
        }
        std::ranges::sort(rows);
        return rows;
    }

    std::string table;
    const std::vector<std::string> columns{"k", "n", "v"};
};

TEST_F(StoredRowsTest, EveryRowReadsBackAsStored) {
    const std::size_t all[] = {0, 1, 2};
    EXPECT_EQ(Rows(all), (std::vector<std::string>{"A|1|y", "NULL|3|nul", "a |1|z", "a|0|w",
                                                   "a|1|dup", "a|1|x", "b|2|q", "ñ|4|n"}));
    // The cells come in the order asked for.
    const std::size_t valueThenKey[] = {2, 0};
    EXPECT_EQ(Rows(valueThenKey), (std::vector<std::string>{"dup|a", "nul|NULL", "n|ñ", "q|b",
                                                            "w|a", "x|a", "y|A", "z|a "}));
}

TEST_F(StoredRowsTest, AnyTellsAnEmptyTable) {
    MysqlSession& session = connection->Session();
    EXPECT_TRUE(StoredRows::Any(session, table));
    Run("delete from " + table);
    EXPECT_FALSE(StoredRows::Any(session, table));
}

TEST_F(StoredRowsTest, KeyDeletesRemoveOnlyRowsWhoseKeyReadsBackAsGiven) {
    // Two keys a statement, so that the keys go in more than one.
    connection->Batches({512 * 1024, 2});
    KeyDeletes deletes(*connection, table, {{"k", Kind::WideString}, {"n", Kind::Integer}});
    const std::vector<StoredCell> keys[] = {
        {"a", "1"}, {"ñ", "4"}, {"b", "2"}, {std::nullopt, "3"}};
    deletes.Add(keys[0]);
    EXPECT_EQ(deletes.Deleted(), 0);
    deletes.Add(keys[1]);
    EXPECT_EQ(deletes.Deleted(), 3);  // a full batch goes at once
    deletes.Add(keys[2]);
    deletes.Add(keys[3]);
    deletes.Flush();
    // Both rows "a|1"; not "A|1" nor "a |1", which the collation takes as equal; a NULL key
    // matches nothing.
    EXPECT_EQ(deletes.Deleted(), 4);
    const std::size_t all[] = {0, 1, 2};
    EXPECT_EQ(Rows(all), (std::vector<std::string>{"A|1|y", "NULL|3|nul", "a |1|z", "a|0|w"}));
}

}  // namespace
}  // namespace zv
