#include <climits>
#include <utility>

#include "platform/ascii.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/wide_text_windows.h"

namespace zv {

// Windows names a code page by its number.
struct CodePage::Handle {
    UINT page;
};
struct CodePage::Locale {};

namespace {

std::string Upper(std::string_view name) {
    std::string upper;
    for (char c : name)
        upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return upper;
}

// 0 when `digits` is no plain decimal number of a code page.
UINT Number(std::string_view digits) {
    if (digits.empty() || digits.size() > 5)
        return 0;
    UINT n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + static_cast<UINT>(c - '0');
    }
    return n;
}

// The names iconv knows the common pages under (as on Linux), and bare numbers, as Windows'
// code page numbers; 0 for a name not known here.
UINT PageNumber(std::string_view name) {
    const std::string upper = Upper(name);
    static constexpr std::pair<const char*, UINT> kNames[] = {
        {"MS-ANSI", 1252},      {"MS-EE", 1250},        {"MS-CYRL", 1251}, {"MS-GREEK", 1253},
        {"MS-TURK", 1254},      {"MS-HEBR", 1255},      {"MS-ARAB", 1256}, {"WINBALTRIM", 1257},
        {"UTF-8", CP_UTF8},     {"UTF8", CP_UTF8},      {"ASCII", 20127},  {"US-ASCII", 20127},
        {"LATIN1", 28591},      {"KOI8-R", 20866},      {"KOI8-U", 21866}, {"SHIFT_JIS", 932},
        {"SJIS", 932},          {"GBK", 936},           {"BIG5", 950},     {"EUC-KR", 51949},
        {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605},
    };
    for (const auto& [alias, page] : kNames) {
        if (upper == alias)
            return page;
    }
    for (std::string_view prefix : {"ISO-8859-", "ISO8859-"}) {
        if (upper.starts_with(prefix)) {
            const UINT part = Number(std::string_view(upper).substr(prefix.size()));
            return part >= 1 && part <= 9 ? 28590 + part : 0;
        }
    }
    for (std::string_view prefix : {"CP", "WINDOWS-", "WINDOWS", "IBM", ""}) {
        if (upper.starts_with(prefix)) {
            if (const UINT page = Number(std::string_view(upper).substr(prefix.size())))
                return page;
        }
    }
    return 0;
}

int Length(std::size_t size) {
    // Windows' conversions count in int; no ERP text or config.ini line comes near that.
    if (size > INT_MAX / 4)
        throw Error("Text too long for the code page conversion");
    return static_cast<int>(size);
}

}  // namespace

CodePage::CodePage(std::string name) : name_(std::move(name)) {
    const UINT page = PageNumber(name_);
    if (page == 0 || !::IsValidCodePage(page))
        throw Error("Unknown code page '" + name_ + "'");
    to_ = std::make_unique<Handle>(Handle{page});
    // Windows gives the bytes 0x80-0x9F that a page leaves undefined their C1 controls itself.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::u16string unit = ToUtf16(byte);
        if (unit.size() == 1 && FromUtf16(unit) == byte)
            roundTrip_.set(unit[0]);
    }
}

CodePage::~CodePage() = default;

bool CodePage::RoundTrips(std::u16string_view text) const {
    for (char16_t c : text) {
        if (!roundTrip_.test(c))
            return false;
    }
    return true;
}

// Windows' best fit: a character the page lacks becomes a similar one where Windows knows one
// (Ł→L), else the page's default character.
std::string CodePage::FromUtf16(std::u16string_view text) const {
    if (IsAscii(text))
        return std::string(text.begin(), text.end());
    std::string out;
    AppendFromUtf16(out, text);
    return out;
}

void CodePage::AppendFromUtf16(std::string& out, std::u16string_view text) const {
    if (text.empty())
        return;
    // A character beyond the Basic Multilingual Plane is one character: one default character
    // where the page has none (wine would give one per surrogate), as on Linux.
    std::u16string single;
    bool changed = false;
    if (to_->page != CP_UTF8 && to_->page != 54936) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() &&
                              text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
            if (pair && !changed) {
                single.assign(text.substr(0, i));
                changed = true;
            }
            if (pair) {
                single += u'?';
                ++i;
            } else if (changed) {
                single += text[i];
            }
        }
    }
    if (changed)
        text = single;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int units = Length(text.size());
    const int bytes =
        ::WideCharToMultiByte(to_->page, 0, wide, units, nullptr, 0, nullptr, nullptr);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(bytes));
    ::WideCharToMultiByte(to_->page, 0, wide, units, out.data() + start, bytes, nullptr, nullptr);
}

std::u16string CodePage::ToUtf16(std::string_view bytes) const {
    if (IsAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end());
    const int size = Length(bytes.size());
    const int units = ::MultiByteToWideChar(to_->page, 0, bytes.data(), size, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(units), u'\0');
    ::MultiByteToWideChar(to_->page, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(out.data()),
                          units);
    return out;
}

}  // namespace zv
