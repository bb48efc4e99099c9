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
    const auto result = session.StoreResult();
    return result && result->RowCount() > 0;
}

}  // namespace zv::merge
