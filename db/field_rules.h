#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/value.h"

namespace zv {

class CodePage;

// The rules by which a typed field reads and writes a value, as pure functions. Reading turns
// NULL into the kind's empty value: empty text, 0, or 30 December 1899.

// A String field of `size` bytes: the text through the 8-bit code page, cut to `size` bytes and
// ended at the first NUL. `room` holds the result when it differs from the value's own text.
std::u16string_view ReadAnsiText(const Value& value, std::size_t size, const CodePage& ansi,
                                 std::u16string& room);

// A WideString field: the text up to its first NUL.
std::u16string_view ReadWideText(const Value& value);

// An Integer field: its 32-bit value.
std::int32_t ReadWhole(const Value& value);

// A Float field read as a whole number: rounded to the nearest, halves to even; none when that
// lies outside the 32-bit range.
std::optional<std::int32_t> ReadRoundedWhole(const Value& value);

// A Float, DateTime or Date field: its number.
double ReadNumber(const Value& value);

// Text written to a field of `size` code units: cut to that size, never between the two halves
// of a surrogate pair.
std::u16string_view WriteText(std::u16string_view text, std::size_t size);

// "Value 1e+10 of field 'codped' is outside the Integer range".
std::string OutsideIntegerText(std::string_view field, const Value& value);

// "Field 'cantidad' holds no finite number".
std::string NotFiniteText(std::string_view field);

}  // namespace zv
