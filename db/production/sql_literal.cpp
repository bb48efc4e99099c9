#include "db/production/sql_literal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "db/ole_date.h"
#include "db/text.h"
#include "platform/error.h"

namespace zv {

std::string FloatLiteral(double value) {
    if (!std::isfinite(value))
        throw Error("A number that is not finite has no SQL literal");
    char buffer[32];
    const auto result =
        std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::general, 15);
    // Fifteen digits round the numbers nearest the largest up past it ("1.79769313486232e+308"),
    // which no server stores: those go with the digits that read back as the number itself.
    // Only numbers that near can, so the rest are not read back.
    if (std::fabs(value) >= 1e308) {
        double back = 0;
        const auto read = std::from_chars(buffer, result.ptr, back);
        if (read.ec == std::errc::result_out_of_range || !std::isfinite(back)) {
            const auto exact = std::to_chars(std::begin(buffer), std::end(buffer), value);
            return std::string(buffer, exact.ptr);
        }
    }
    return std::string(buffer, result.ptr);
}

void AppendDay(std::string& out, double ole) {
    const CivilDateTime t = CivilFromOleDay(OleDayOf(ole));
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    out += buffer;
}

void AppendConnectionText(std::string& out, std::u16string_view text) {
    const auto surrogate = [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; };
    if (std::ranges::none_of(text, surrogate))
        return AppendUtf8(out, text);
    std::u16string bmp;
    bmp.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
            text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            bmp += u'?';
            ++i;
        } else {
            bmp += text[i];  // a lone surrogate becomes U+FFFD on the way
        }
    }
    AppendUtf8(out, bmp);
}

}  // namespace zv
