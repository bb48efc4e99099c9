#pragma once

#include <mysql.h>

#include "db/kind.h"

namespace zv {

// What the server says about a result column that decides its kind.
struct ColumnFacts {
    enum_field_types type;
    unsigned flags = 0;
    unsigned charsetnr = 0;
    unsigned decimals = 0;
    unsigned long length = 0;
};

ColumnFacts FactsOf(const MYSQL_FIELD& field);

// The kind of field that stands on a column of this description.
Kind ColumnKind(const ColumnFacts& column);

}  // namespace zv
