#include "app/setup/application_title.h"

namespace zv::app {

namespace {

// The lower case of the Latin letters a file name is written in: ASCII, Latin-1 and Latin
// Extended-A; any other character stays as it is.
char32_t Lower(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Pairs upper, lower: even first below U+0138 and above U+0149, odd first between.
        const bool oddFirst = (c > 0x138 && c < 0x149) || (c > 0x178 && c < 0x17F);
        if (c == 0x178)
            return 0xFF;
        if ((c % 2 == 1) == oddFirst)
            return c + 1;
    }
    return c;
}

void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string ApplicationTitle(std::string_view file) {
    const std::string_view name = file.substr(0, file.find('.'));
    std::string title;
    bool first = true;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Only one- and two-byte characters have a lower case here; the rest pass unchanged.
        if (first || i + length > name.size() || length > 2) {
            title.append(name.substr(i, length));
        } else {
            const char32_t c = length == 1 ? lead
                                           : ((lead & 0x1F) << 6) |
                                                 (static_cast<unsigned char>(name[i + 1]) & 0x3F);
            Append(title, Lower(c));
        }
        first = false;
        i += length;
    }
    return title;
}

}  // namespace zv::app
