#pragma once

#include <string_view>

namespace zv {

// Text that every code page writes alike: both sides of a conversion take a short cut for it.
inline bool IsAscii(std::u16string_view text) {
    for (char16_t c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

inline bool IsAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace zv
