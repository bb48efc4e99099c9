#pragma once

#include "db/erp/odbc_api.h"

#include <optional>
#include <string>
#include <vector>

#include "db/kind.h"

namespace zv {

// What an ODBC driver says about a result column that decides its kind.
struct OdbcColumnFacts {
    SQLSMALLINT type = 0;    // concise SQL type
    SQLULEN size = 0;        // column size: characters, digits or bytes
    SQLSMALLINT digits = 0;  // decimal digits (scale)
    bool isUnsigned = false;
    bool autoIncrement = false;
};

// The kind of a result column; none for a type the ERP queries leave out of their columns.
std::optional<Kind> ErpColumnKind(const OdbcColumnFacts& column);

// One column of a result as the driver describes it.
struct ResultColumn {
    std::string name;
    SQLUSMALLINT number;       // 1-based position in the result
    std::optional<Kind> kind;  // none: left out of the dataset's columns
    SQLULEN size;
};

// The columns of the statement's current result; empty when it has none.
std::vector<ResultColumn> DescribeResult(SQLHSTMT statement);

// Whether a declared field of kind `field` may stand on a result column of kind `column`.
bool ErpAccepts(Kind field, Kind column);

}  // namespace zv
