#pragma once

#include "db/erp/odbc_api.h"

#include <cstddef>

#include "db/kind.h"
#include "db/value.h"

namespace zv {

// A column to read, in ascending order of `number`.
struct FetchColumn {
    SQLUSMALLINT number;
    Kind kind;
    SQLULEN size;
};

// How the cells of a column are read: the C type the driver writes them as, and the bytes of
// one cell (for text, of one code unit). A cell of kind None is not read and counts as null.
struct CellType {
    enum Fetch { Text, Whole, Real, Moment, None } fetch;
    SQLSMALLINT cType;
    std::size_t bytes;
};

CellType CellTypeOf(Kind kind);

// A cell as the driver wrote it, into `out`: `indicator` is its length in bytes or
// SQL_NULL_DATA. The text of `cell` must be whole. Text reuses the room `out` already holds, so
// a row of values read again and again allocates nothing once warm.
void DecodeCell(const CellType& type, Kind kind, const void* cell, SQLLEN indicator, Value& out);

}  // namespace zv
