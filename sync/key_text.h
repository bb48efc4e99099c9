#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zv {

// One cell of a key and whether it is text.
struct KeyCell {
    std::optional<std::string_view> value;  // none for NULL
    bool text = false;
};

// A key as an operator reads it: ('E1', 'A', 2026, 1001, 1). Text is quoted with its quotes
// doubled and control characters written as \xNN, so that a key is always one line.
std::string KeyText(std::span<const KeyCell> cells);

}  // namespace zv
