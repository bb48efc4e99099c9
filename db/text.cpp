/*
 * Converts text between UTF-16 and UTF-8, cuts and compares it, and shapes lists and log lines for
 * messages. Neither conversion fails on malformed input: each puts U+FFFD in its place, so broken
 * text does not survive a round trip. The functions share no state. Those that return a view point
 * into the caller's text, which must outlive the result.
 */
#include "db/text.h"

#include <algorithm>

namespace zv {

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    AppendUtf8(out, text);
    return out;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
    // Most text is ASCII: narrowed as it comes, until the first unit that is not.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80)
        ++ascii;
    if (ascii > 0) {
        const std::size_t at = out.size();
        out.resize(at + ascii);
        for (std::size_t i = 0; i < ascii; ++i)
            out[at + i] = static_cast<char>(text[i]);
        text.remove_prefix(ascii);
        if (text.empty())
            return;
    }
    // Sized first and written in place: this runs for every text value of every posted row.
    std::size_t bytes = 0;
    // This pass must class each unit exactly as the writing pass below does: that one stores
    // through a bare pointer, and a byte more than counted here would land past the end of `out`.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;  // a lone surrogate too: it becomes U+FFFD
        }
    }
    const std::size_t at = out.size();
    out.resize(at + bytes);
    char* p = out.data() + at;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes: one byte gives one
    // unit, four give two.
    out.reserve(text.size());
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = byte(i);
        // Stays U+FFFD for a byte that can start no sequence, such as a stray continuation byte.
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b >> 5) == 0x6) {
            len = 2;
        } else if ((b >> 4) == 0xE) {
            len = 3;
        } else if ((b >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text fails here, which also keeps the loop from
            // reading past it.
            bool ok = i + len <= text.size();
            // Keeps the lead byte's payload bits: five, four or three for lengths 2, 3 and 4. E2
            // 82 AC starts with 2, then becomes 0x82, then 0x20AC.
            char32_t v = b & (0xFF >> (len + 1));
            for (std::size_t k = 1; ok && k < len; ++k) {
                ok = (byte(i + k) & 0xC0) == 0x80;
                v = (v << 6) | (byte(i + k) & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are no characters.
            static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
            // kLeast is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must
            // reach, and is refused.
            ok = ok && v >= kLeast[len] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
            if (ok) {
                c = v;
            } else {
                // Only the lead byte is given up, and decoding resumes at the next one: E2 82 41
                // becomes U+FFFD, U+FFFD, "A", so a valid character after a broken sequence is
                // kept.
                len = 1;
            }
        }
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            // The reverse of the pairing in AppendUtf8: 0x1F600 leaves 0xF600, split into D83D and
            // DE00.
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u16string_view CutUtf16(std::u16string_view text, std::size_t units) {
    if (text.size() <= units)
        return text;
    // Looks only at the last unit kept: "a" and a surrogate pair cut to 2 units give just "a", one
    // unit fewer than asked.
    if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF)
        --units;
    return text.substr(0, units);
}

std::u16string_view UpToNul(std::u16string_view text) {
    // Without a NUL, find gives npos and substr returns the whole text.
    return text.substr(0, text.find(u'\0'));
}

bool SameName(std::string_view a, std::string_view b) {
    // Names of different length are unequal; bytes outside A to Z, those of accented letters
    // included, must match exactly.
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

std::string Listed(const std::vector<std::string>& items, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // `last` goes before the final item only, so a single item gets no separator and an empty
        // list gives an empty text.
        if (i > 0)
            text += i + 1 == items.size() ? last : std::string_view(", ");
        text += items[i];
    }
    return text;
}

namespace {

// The length of the control character at the start of `text`, 0 when none starts there: C0,
// DEL, and C1 (U+0080 to U+009F, two bytes in UTF-8).
std::size_t ControlAt(std::string_view text) {
    // Reads the first byte unchecked, so `text` must not be empty; OneLine's loop sees to that.
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    // C2 85 is a control, while C2 A0, the no-break space, is not.
    if (c == 0xC2 && text.size() > 1) {
        const auto next = static_cast<unsigned char>(text[1]);
        if (next >= 0x80 && next <= 0x9F)
            return 2;
    }
    return 0;
}

}  // namespace

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    // Set by a control and spent at the next ordinary byte, so a break at the end never adds a
    // space: "\na\r\n\tb\n" becomes "a b".
    bool pendingBreak = false;
    while (!text.empty()) {
        if (const std::size_t control = ControlAt(text)) {
            pendingBreak = true;
            text.remove_prefix(control);
            continue;
        }
        // A run at either end is dropped, one inside becomes a single space.
        if (pendingBreak && !line.empty())
            line += ' ';
        pendingBreak = false;
        // Copying single bytes keeps longer characters whole, since a UTF-8 continuation byte is
        // never taken for a control.
        line += text[0];
        text.remove_prefix(1);
    }
    return line;
}

}  // namespace zv
