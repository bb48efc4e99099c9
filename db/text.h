#pragma once

#include <string>
#include <string_view>

namespace zv {

std::string Utf8FromUtf16(std::u16string_view text);
// The same, appended to `out`.
void AppendUtf8(std::string& out, std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);

// The first `units` UTF-16 code units, never ending on the first half of a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view text, std::size_t units);

// Text up to, not including, its first NUL.
std::u16string_view UpToNul(std::u16string_view text);

}  // namespace zv
