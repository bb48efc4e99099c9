/*
 * Learns a table's columns by running a select that returns no rows and reading the field metadata
 * of its result. DescribeTable lists the columns, and TargetTable works out from the same metadata
 * whether they all belong to one table that rows can be inserted into.
 */
#include "db/production/table_columns.h"

#include <span>

#include "db/production/mysql_quoting.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_column_kind.h"
#include "db/production/production_connection.h"
#include "platform/error.h"

namespace zv {

namespace {

std::string_view Text(const char* text, unsigned length) {
    return text ? std::string_view(text, length) : std::string_view();
}

// The table a row of this result is inserted into, or empty when the columns are not all
// plain columns of one table.
std::string TargetTable(std::span<const MYSQL_FIELD> fields) {
    if (fields.empty())
        return {};
    const std::string_view table = Text(fields[0].org_table, fields[0].org_table_length);
    const std::string_view db = Text(fields[0].db, fields[0].db_length);
    for (const MYSQL_FIELD& f : fields) {
        // One column that doesn't fit is enough: in "select a, b + 1 from t" the second has no
        // original column name, so no table is given.
        if (table.empty() || Text(f.org_table, f.org_table_length) != table ||
            Text(f.db, f.db_length) != db || f.org_name_length == 0) {
            return {};
        }
    }
    std::string name;
    // The database is named only when it isn't the production one.
    if (!db.empty() && db != ProductionConnection::kDatabase)
        name = QuoteIdentifier(db) + ".";
    return name + QuoteIdentifier(table);
}

}  // namespace

TableColumns DescribeTable(MysqlSession& session, std::string_view select) {
    std::string sql(select);
    sql += " limit 0";
    session.Execute(sql);
    const auto result = session.StoreResult();
    if (!result)
        throw Error("Can not open a Resultset");
    TableColumns described;
    const auto fields = result->Fields();
    described.table = TargetTable(fields);
    // The original name is taken, not the alias: "select a as x" gives a. Columns are listed even
    // when described.table is empty, and a computed one then has an empty name.
    for (const MYSQL_FIELD& f : fields) {
        described.columns.push_back({std::string(Text(f.org_name, f.org_name_length)),
                                     ProductionColumnKind(DescribeField(f))});
    }
    return described;
}

}  // namespace zv
