#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/kind.h"

namespace zv {

class MysqlSession;

struct TableColumn {
    std::string name;  // as the table names it
    Kind kind;
};

// The columns a select of one table gives, as the server describes them, without a row.
struct TableColumns {
    // The table, quoted for a statement; empty when the columns are not all plain columns of
    // one table (a view that computes some, say).
    std::string table;
    std::vector<TableColumn> columns;
};

// Runs `select` with " limit 0" appended (a plain select of one table, "select * from t").
TableColumns DescribeTable(MysqlSession& session, std::string_view select);

}  // namespace zv
