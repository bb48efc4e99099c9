/*
 * Gives the kinds their names for messages and separates character kinds from the others.
 */
#include "db/kind.h"

#include <array>

namespace zv {

std::string_view KindName(Kind kind) {
    // Indexed by the enumerator's number, so the order must match Kind exactly; a kind inserted
    // there needs its name at the same position here.
    static constexpr std::array<std::string_view, 23> names = {
        "String",    "WideString",    "Integer",  "Float",    "DateTime",    "Date",
        "FixedChar", "FixedWideChar", "Memo",     "WideMemo", "SmallInt",    "Word",
        "LargeInt",  "AutoInc",       "Boolean",  "BCD",      "FMTBcdField", "Time",
        "Guid",      "Bytes",         "VarBytes", "Blob",     "Variant",
    };
    return names[static_cast<std::size_t>(kind)];
}

bool IsCharacterText(Kind kind) {
    switch (kind) {
        case Kind::String:
        case Kind::WideString:
        case Kind::FixedChar:
        case Kind::FixedWideChar:
        case Kind::Memo:
        case Kind::WideMemo:
        case Kind::Guid:
            return true;
        // Byte kinds land here although CellValue stores them as strings.
        default:
            return false;
    }
}

}  // namespace zv
