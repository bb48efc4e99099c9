#pragma once

#include <cstdint>
#include <string_view>

namespace zv {

// Kinds of declared fields (the first six) and of result columns; names as messages show them.
enum class Kind : std::uint8_t {
    String,
    WideString,
    Integer,
    Float,
    DateTime,
    Date,
    FixedChar,
    FixedWideChar,
    Memo,
    WideMemo,
    SmallInt,
    Word,
    LargeInt,
    AutoInc,
    Boolean,
    BCD,
    FMTBcdField,
    Time,
    Guid,
    Bytes,
    VarBytes,
    Blob,
    Variant,
};

std::string_view KindName(Kind kind);

// Kinds whose values are text of characters (not bytes).
bool IsCharacterText(Kind kind);

}  // namespace zv
