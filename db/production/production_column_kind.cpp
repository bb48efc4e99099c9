/*
 * Chooses a Kind for a result column from its type, flags, character set, decimals and width.
 * DescribeField takes these facts out of the library's field, and ProductionColumnKind decides
 * from them alone, so it needs no open result. Some integer types go to another Kind when
 * unsigned, whole decimals are sized by their digits, and the character set parts bytes from text.
 */
#include "db/production/production_column_kind.h"

namespace zv {

namespace {

// Character set number of `binary`: the column holds bytes, not text. A _bin collation of a
// text character set only compares bytes; its values are still text.
constexpr unsigned kBinaryCharset = 63;

// Nine digits always fit a signed 32-bit integer and eighteen a signed 64-bit one. A signed
// DECIMAL(10,0) reports width 11, which leaves 10 digits and gives LargeInt.
Kind WholeDecimal(const MysqlColumnFacts& column) {
    // The reported width counts the sign unless the column is unsigned.
    const unsigned long sign = (column.flags & UNSIGNED_FLAG) ? 0 : 1;
    // The subtraction is unsigned, so a width of 0 would wrap to a huge count without this test.
    const unsigned long digits = column.length > sign ? column.length - sign : 0;
    if (digits <= 9)
        return Kind::Integer;
    if (digits <= 18)
        return Kind::LargeInt;
    return Kind::Float;
}

}  // namespace

MysqlColumnFacts DescribeField(const MYSQL_FIELD& field) {
    return {field.type, field.flags, field.charsetnr, field.decimals, field.length};
}

Kind ProductionColumnKind(const MysqlColumnFacts& column) {
    const bool isUnsigned = (column.flags & UNSIGNED_FLAG) != 0;
    const bool bytes = column.charsetnr == kBinaryCharset;
    switch (column.type) {
        case MYSQL_TYPE_TINY:
            // No look at the sign is needed: the unsigned maximum, 255, fits a signed 16-bit
            // value.
            return Kind::SmallInt;
        case MYSQL_TYPE_SHORT:
            // Unsigned values reach 65535, past the signed 16-bit limit of 32767.
            return isUnsigned ? Kind::Integer : Kind::SmallInt;
        case MYSQL_TYPE_INT24:
            return Kind::Integer;
        case MYSQL_TYPE_LONG:
            return isUnsigned ? Kind::LargeInt : Kind::Integer;
        case MYSQL_TYPE_LONGLONG:
            // Unsigned values can exceed the signed 64-bit range.
            return isUnsigned ? Kind::Float : Kind::LargeInt;
        case MYSQL_TYPE_YEAR:
            return Kind::Word;
        case MYSQL_TYPE_BIT:
            return column.length == 1 ? Kind::Boolean : Kind::LargeInt;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            return Kind::Float;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            // The width matters only when there is no fractional part.
            return column.decimals > 0 ? Kind::Float : WholeDecimal(column);
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            return Kind::Date;
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_DATETIME2:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIMESTAMP2:
            return Kind::DateTime;
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_TIME2:
            return Kind::Time;
        case MYSQL_TYPE_STRING:
            return bytes ? Kind::Bytes : Kind::WideString;
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET:
            return bytes ? Kind::VarBytes : Kind::WideString;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            return bytes ? Kind::Blob : Kind::WideMemo;
        case MYSQL_TYPE_JSON:
            // The character set is not consulted here, so JSON is text even if the column is
            // reported as binary.
            return Kind::WideMemo;
        case MYSQL_TYPE_GEOMETRY:
            return Kind::Blob;
        case MYSQL_TYPE_NULL:
            // A bare NULL in a select list; it reads as empty text.
            return Kind::WideString;
        default:
            // A type not listed above still gets a Kind rather than an error.
            return Kind::Variant;
    }
}

}  // namespace zv
