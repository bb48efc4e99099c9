#include "platform/code_page.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>

#include "platform/ascii.h"
#include "platform/error.h"

namespace zv {

struct CodePage::Handle {
    Handle(const std::string& to, const std::string& from)
        : cd(::iconv_open(to.c_str(), from.c_str())) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw Error("iconv_open");
    }
    ~Handle() { ::iconv_close(cd); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    iconv_t cd;
};

// iconv finds similar characters through the thread's LC_CTYPE; C.UTF-8 carries the
// transliteration tables whatever locale the process runs under.
struct CodePage::Locale {
    Locale() : loc(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {}
    ~Locale() {
        if (loc)
            ::freelocale(loc);
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;
    locale_t loc;
};

namespace {

// Switches the calling thread's locale for one scope.
class ThreadLocale {
  public:
    explicit ThreadLocale(locale_t loc) : previous_(loc ? ::uselocale(loc) : nullptr) {}
    ~ThreadLocale() {
        if (previous_)
            ::uselocale(previous_);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

  private:
    locale_t previous_;
};

// Windows' 8-bit ANSI code pages, by the names iconv knows them under. Windows gives each byte
// of 0x80-0x9F that such a page leaves undefined the C1 control character of that number;
// glibc leaves them undefined.
bool IsWindowsCodePage(std::string_view name) {
    std::string upper;
    for (char c : name)
        upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    for (std::string_view prefix : {"CP", "WINDOWS-", "WINDOWS"}) {
        if (!upper.starts_with(prefix))
            continue;
        const std::string_view number = std::string_view(upper).substr(prefix.size());
        if (number == "874" || (number.size() == 4 && number.starts_with("125") &&
                                number[3] >= '0' && number[3] <= '8'))
            return true;
    }
    for (std::string_view alias : {"MS-EE", "MS-CYRL", "MS-ANSI", "MS-GREEK", "MS-TURK", "MS-HEBR",
                                   "MS-ARAB", "WINBALTRIM"}) {
        if (upper == alias)
            return true;
    }
    return false;
}

}  // namespace

CodePage::CodePage(std::string name) : name_(std::move(name)) {
    try {
        to_ = std::make_unique<Handle>(name_ + "//TRANSLIT", "UTF-16LE");
        from_ = std::make_unique<Handle>("UTF-16LE", name_);
        locale_ = std::make_unique<Locale>();
    } catch (const Error&) {
        throw Error("Unknown code page '" + name_ + "'");
    }
    if (IsWindowsCodePage(name_)) {
        for (unsigned b = 0x80; b < 0xA0; ++b) {
            if (ToUtf16(std::string(1, static_cast<char>(b))) == u"\uFFFD")
                c1Fill_.set(b - 0x80);
        }
    }
    // A character that one byte stands for, and that goes back to that byte, passes both ways
    // unchanged; text made of such characters alone needs no conversion. NUL never counts.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::u16string unit = ToUtf16(byte);
        if (unit.size() == 1 && FromUtf16(unit) == byte)
            roundTrip_.set(unit[0]);
    }
}

bool CodePage::RoundTrips(std::u16string_view text) const {
    for (char16_t c : text) {
        if (!roundTrip_.test(c))
            return false;
    }
    return true;
}

CodePage::~CodePage() = default;

// Every code page offered here is ASCII-compatible, so plain ASCII skips iconv.
std::string CodePage::FromUtf16(std::u16string_view text) const {
    if (IsAscii(text))
        return std::string(text.begin(), text.end());
    std::string out;
    out.reserve(text.size());
    // The C1 controls of undefined bytes go past iconv, which has no byte for them.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsC1Fill(text[i])) {
            AppendFromUtf16(out, text.substr(start, i - start));
            out.push_back(static_cast<char>(text[i]));
            start = i + 1;
        }
    }
    AppendFromUtf16(out, text.substr(start));
    return out;
}

void CodePage::AppendFromUtf16(std::string& out, std::u16string_view text) const {
    if (text.empty())
        return;
    ThreadLocale translit(locale_->loc);
    ::iconv(to_->cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    size_t inLeft = text.size() * 2;
    char buffer[256];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = ::iconv(to_->cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // Unconvertible or broken UTF-16 (a lone surrogate): the default character.
            out.push_back('?');
            size_t skip = inLeft >= 2 ? 2 : inLeft;
            in += skip;
            inLeft -= skip;
        }
    }
}

std::u16string CodePage::ToUtf16(std::string_view bytes) const {
    if (IsAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end());
    std::u16string out;
    out.reserve(bytes.size());
    ::iconv(from_->cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char16_t buffer[128];
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(buffer);
        size_t dstLeft = sizeof buffer;
        size_t r = ::iconv(from_->cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, reinterpret_cast<char16_t*>(dst));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            const auto byte = static_cast<unsigned char>(*in);
            out.push_back(IsC1Fill(byte) ? static_cast<char16_t>(byte) : u'\uFFFD');
            ++in;
            --inLeft;
        }
    }
    return out;
}

}  // namespace zv
