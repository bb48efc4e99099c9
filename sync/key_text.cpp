/*
 * Writes a key's cells as one parenthesised line, with NULL and numbers bare and texts quoted and
 * escaped.
 */
#include "sync/key_text.h"

#include <cstdio>

namespace zv {

std::string KeyText(std::span<const KeyCell> cells) {
    std::string text = "(";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += ", ";
        const KeyCell& cell = cells[i];
        if (!cell.value) {
            text += "NULL";
            continue;
        }
        if (!cell.text) {
            text += *cell.value;
            continue;
        }
        text += '\'';
        for (const char c : *cell.value) {
            // Unsigned, because where char is signed the bytes of a UTF-8 letter are negative and
            // would pass as below 0x20. A tab becomes \x09.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\'') {
                text += "''";
            } else if (byte < 0x20 || byte == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                text += escaped;
            } else {
                text += c;
            }
        }
        text += '\'';
    }
    text += ')';
    return text;
}

}  // namespace zv
