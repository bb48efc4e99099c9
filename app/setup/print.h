#pragma once

#include <cstdio>
#include <string>

namespace zv::app {

// Writes text to a stream at once, so that what follows from elsewhere comes after it.
inline void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace zv::app
