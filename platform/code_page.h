#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <string_view>

namespace zv {

// One 8-bit code page and the conversions between it and UTF-16: through iconv on Linux, where
// it stands for the machine's ANSI code page, which Linux does not have; through Windows' own
// conversions on Windows, where a character the page lacks gets Windows' best fit.
class CodePage {
  public:
    explicit CodePage(std::string name);  // throws zv::Error for a name iconv does not know
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    const std::string& Name() const { return name_; }

    // A character the code page lacks becomes a similar one where iconv knows one,
    // else the code page's default character "?".
    std::string FromUtf16(std::u16string_view text) const;
    // A byte the code page does not define becomes U+FFFD; in a Windows code page, one in
    // 0x80-0x9F becomes the control character of the same number instead, as on Windows, and
    // goes back to its byte.
    std::u16string ToUtf16(std::string_view bytes) const;
    // True when FromUtf16 would give one byte a character and ToUtf16 would give `text` back
    // unchanged, so a caller may skip both. False for text that holds a NUL.
    bool RoundTrips(std::u16string_view text) const;

  private:
    struct Handle;
    struct Locale;
    bool IsC1Fill(unsigned unit) const {
        return unit >= 0x80 && unit < 0xA0 && c1Fill_[unit - 0x80];
    }
    void AppendFromUtf16(std::string& out, std::u16string_view text) const;

    std::string name_;
    std::unique_ptr<Handle> to_;      // UTF-16 -> code page, best fit (Windows: the page)
    std::unique_ptr<Handle> from_;    // code page -> UTF-16 (Linux only)
    std::unique_ptr<Locale> locale_;  // (Linux only)
    std::bitset<0x10000> roundTrip_;  // the UTF-16 units that pass both ways as one byte
    std::bitset<0x20> c1Fill_;        // bytes 0x80-0x9F that stand for U+0080-U+009F
};

}  // namespace zv
