#pragma once

#include <mysql.h>

#include "db/kind.h"

namespace zv {

// What the server says about a result column that decides its kind.
struct MysqlColumnFacts {
    enum_field_types type;
    unsigned flags = 0;
    unsigned charsetnr = 0;
    unsigned decimals = 0;
    unsigned long length = 0;
};

// The facts of one field of a result.
MysqlColumnFacts DescribeField(const MYSQL_FIELD& field);

// The kind of field that stands on a column of this description.
Kind ProductionColumnKind(const MysqlColumnFacts& column);

}  // namespace zv
