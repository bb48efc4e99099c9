/*
 * Ties a target's columns to the table's real ones in both directions, so that the rest of the
 * sync does not depend on the order of the columns in the database. The table is described afresh
 * on each call, and the first column that does not fit ends it with an exception.
 */
#include "sync/table_layout.h"

#include <algorithm>

#include "db/production/table_columns.h"
#include "db/text.h"
#include "platform/error.h"
#include "sync/target_table.h"

namespace zv {

TableLayout OpenTable(MysqlSession& session, const TargetTable& target) {
    const TableColumns described = DescribeTable(session, target.select);
    const auto fail = [&](const std::string& message) {
        throw Error(std::string(target.name) + ": " + message);
    };
    TableLayout layout;
    layout.table = described.table;
    // Every table column starts without a source; those still empty after the loop are the ones
    // the target does not name.
    layout.source.assign(described.columns.size(), std::nullopt);
    for (const TableColumn& column : described.columns)
        layout.columns.push_back(column.name);
    for (std::size_t i = 0; i < target.columns.size(); ++i) {
        const ColumnMap& map = target.columns[i];
        const auto found = std::ranges::find_if(
            described.columns, [&](const TableColumn& c) { return SameName(c.name, map.target); });
        if (found == described.columns.end())
            fail("Field '" + std::string(map.target) + "' not found");
        if (found->kind != map.targetKind) {
            fail("Type mismatch for field '" + std::string(map.target) +
                 "', expecting: " + std::string(KindName(map.targetKind)) +
                 " actual: " + std::string(KindName(found->kind)));
        }
        // With table columns id, codemp, codser and a target of codemp, codser, place becomes {1,
        // 2} and source {none, 0, 1}, so everyColumnNamed is false.
        const auto at = static_cast<std::size_t>(found - described.columns.begin());
        layout.place.push_back(at);
        layout.source[at] = i;
    }
    layout.everyColumnNamed = std::ranges::all_of(
        layout.source, [](const std::optional<std::size_t>& s) { return s.has_value(); });
    return layout;
}

}  // namespace zv
