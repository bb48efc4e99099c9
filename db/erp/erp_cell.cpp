/*
 * Chooses the C type in which the driver delivers a column of a given kind and turns the delivered
 * bytes into a Value. CellTypeOf comes first, and its answer must reach DecodeCell with the same
 * kind, because the cell is cast by that answer without a further check. Dates and times go
 * through MomentValue, which keeps only the parts their kind has.
 */
#include "db/erp/erp_cell.h"

#include "db/erp/odbc_api.h"

#include <cstdint>
#include <string>

#include "db/kind.h"
#include "db/ole_date.h"

namespace zv {

namespace {

Value MomentValue(const SQL_TIMESTAMP_STRUCT& t, Kind kind) {
    CivilDateTime civil;  // 1899-12-30 00:00, the day a time of day stands on
    if (kind != Kind::Time) {
        civil.year = t.year;
        civil.month = t.month;
        civil.day = t.day;
    }
    if (kind != Kind::Date) {
        civil.hour = t.hour;
        civil.minute = t.minute;
        civil.second = t.second;
        civil.nanosecond = t.fraction;
    }
    return OleFromCivil(civil);
}

}  // namespace

CellType CellTypeOf(Kind kind) {
    if (IsCharacterText(kind))
        return {CellType::Text, SQL_C_WCHAR, sizeof(SQLWCHAR)};
    switch (kind) {
        case Kind::Integer:
        case Kind::SmallInt:
        case Kind::Word:
        case Kind::AutoInc:
        case Kind::LargeInt:
        case Kind::Boolean:
            return {CellType::Whole, SQL_C_SBIGINT, sizeof(SQLBIGINT)};
        case Kind::Float:
        // Decimals travel as double, so a value with more than about 15 significant digits arrives
        // rounded.
        case Kind::BCD:
        case Kind::FMTBcdField:
            return {CellType::Real, SQL_C_DOUBLE, sizeof(double)};
        case Kind::DateTime:
        case Kind::Date:
        case Kind::Time:
            return {CellType::Moment, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT)};
        default:
            // Binary and other kinds are not read.
            return {CellType::None, SQL_C_DEFAULT, 0};
    }
}

void DecodeCell(const CellType& type, Kind kind, const void* cell, SQLLEN indicator, Value& out) {
    // Must come before the length is used: SQL_NULL_DATA is negative and would turn into a huge
    // unit count. A null also gives up the text room in `out`, so the next text allocates again.
    if (indicator == SQL_NULL_DATA) {
        out = Value{};
        return;
    }
    switch (type.fetch) {
        case CellType::Text: {
            const auto* text = static_cast<const SQLWCHAR*>(cell);
            // The indicator counts bytes, not characters: with two-byte units, 10 bytes are 5
            // units.
            const std::size_t units = static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
            if (auto* room = std::get_if<std::u16string>(&out)) {
                room->assign(text, text + units);
            } else {
                out = std::u16string(text, text + units);
            }
            return;
        }
        case CellType::Whole:
            out = static_cast<std::int64_t>(*static_cast<const SQLBIGINT*>(cell));
            return;
        case CellType::Real:
            out = *static_cast<const double*>(cell);
            return;
        case CellType::Moment:
            out = MomentValue(*static_cast<const SQL_TIMESTAMP_STRUCT*>(cell), kind);
            return;
        case CellType::None:
            break;
    }
    out = Value{};
}

}  // namespace zv
