/*
 * Lists the rows the merges would touch by running the preview queries and turning each result row
 * into key text. These queries only read, but they see the tables as they stand, so each List
 * function has to run after its table is filled and before the merge it previews.
 */
#include "sync/merge_preview.h"

#include <string>
#include <vector>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "sync/cycle_keys.h"
#include "sync/key_text.h"

namespace zv::merge {

namespace {

// The first `width` columns of every row `query` returns, as keys.
std::vector<std::string> Keys(MysqlSession& session, std::string_view query, std::size_t width) {
    session.Execute(query);
    const auto result = session.StoreResult();
    std::vector<std::string> keys;
    if (!result)
        return keys;
    const auto fields = result->Fields();
    std::vector<KeyCell> cells(std::min(width, fields.size()));
    for (; result->HasRow(); result->Next()) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = {result->Cell(i), !IS_NUM(fields[i].type)};
        keys.push_back(KeyText(cells));
    }
    return keys;
}

}  // namespace

void ListSnapshotMerges(MysqlSession& session, CycleKeys& keys) {
    // The query returns four columns, of which only the first two, ide and idart, are the key.
    keys.articles = Keys(session, kNewArticleQuery, 2);
    keys.descriptions = Keys(session, kChangedDescriptionQuery, 2);
    keys.orderLines = Keys(session, kNewLineQuery, 5);
}

void ListStagingMerges(MysqlSession& session, CycleKeys& keys) {
    keys.orders = Keys(session, kNewOrderQuery, 4);
}

}  // namespace zv::merge
