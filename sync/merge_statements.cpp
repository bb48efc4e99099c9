#include "sync/merge_statements.h"

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"

namespace zv::merge {

long long Run(MysqlSession& session, std::string_view statement) {
    session.Execute(statement);
    // A statement that returned rows must have them read before the next one.
    session.StoreResult();
    return session.AffectedRows();
}

bool Ask(MysqlSession& session, std::string_view query) {
    session.Execute(query);
    // Row by row: a guard over a whole table need not hold it. The rows after the first are
    // passed over as the result goes.
    const auto result = session.UseResult();
    const bool any = result && result->HasRow();
    if (!any && result)
        session.CheckFetch(*result);
    return any;
}

}  // namespace zv::merge
