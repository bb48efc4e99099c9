#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

std::string Utf8FromUtf16(std::u16string_view text);
// The same, appended to `out`.
void AppendUtf8(std::string& out, std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);

// The first `units` UTF-16 code units, never ending on the first half of a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view text, std::size_t units);

// Text up to, not including, its first NUL.
std::u16string_view UpToNul(std::u16string_view text);

// Whether two names are the same, letter case of A to Z ignored, as the databases match column
// names.
bool SameName(std::string_view a, std::string_view b);

// "a, b and c" ("a, b, c" with `last` ", ") for the messages that name several things.
std::string Listed(const std::vector<std::string>& items, std::string_view last = " and ");

// A text as one line of a log or of a told text: a run of control characters (line breaks among
// them) inside it becomes one space, one at either end goes; a record never spans lines nor carries
// terminal controls.
std::string OneLine(std::string_view text);

// The whole of `text` as a number of type T; none when it is not exactly one.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace zv
