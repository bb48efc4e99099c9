#pragma once

#include <string>
#include <string_view>

namespace zv {

// At most 15 significant digits with "." whatever the locale; `value` must be finite. A number
// so near the largest that 15 digits would round it past it gets the digits it needs.
std::string FloatLiteral(double value);

// YYYY-MM-DD of the day an OLE date names, appended to `out`: as a DATE column reads back.
void AppendDay(std::string& out, double ole);

// Appends text as the connection's utf8 carries it: at most three bytes a character, so a
// character beyond the Basic Multilingual Plane goes as one "?" (the mark a lenient server leaves
// for it too; a strict one would refuse the whole row) and a lone surrogate as U+FFFD.
void AppendConnectionText(std::string& out, std::u16string_view text);

}  // namespace zv
