// The code page on Windows: Windows' own conversions, whose best fit differs from glibc's
// transliteration on Linux. The table below is printed, for doc/windows.md.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "db/text.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

// Checks how CodePage converts between UTF-16 and the bytes of a named Windows code page. One test
// runs a table of characters through CP1252 and prints the rows where the result differs from the
// glibc column; the others cover both directions, round trips and the names the constructor
// accepts or refuses. Hex makes bytes readable in failures and in that printed table: "\xF1\x80"
// becomes "F1 80".
std::string Hex(const std::string& bytes) {
    std::string out;
    // A blank, two digits and the terminating null just fit, which is why the loop reads unsigned
    // char: a negative char would be widened to eight digits and cut short.
    char byte[4];
    for (unsigned char c : bytes) {
        std::snprintf(byte, sizeof byte, "%s%02X", out.empty() ? "" : " ", c);
        out += byte;
    }
    return out;
}

TEST(WindowsCodePage, BestFitOfTheCharactersCp1252Lacks) {
    // CP1252 from UTF-16: what Windows gives, and what glibc's transliteration gives on Linux.
    const struct {
        const char16_t* text;
        const char* windows;
        // Not asserted; it only decides which rows are printed.
        const char* glibc;
    } cases[] = {
        {u"Ł", "L", "L"},
        {u"ł", "l", "l"},
        {u"ź", "z", "z"},
        {u"Ż", "Z", "Z"},
        {u"ő", "o", "o"},
        {u"Ş", "S", "S"},
        {u"ğ", "g", "g"},
        {u"ı", "i", "i"},
        {u"Ā", "A", "A"},
        {u"←", "?", "<-"},
        {u"→", "?", "->"},
        {u"ﬁ", "?", "fi"},
        {u"✓", "?", "?"},
        {u"Ω", "O", "?"},
        {u"α", "a", "?"},
        {u"中", "?", "?"},
        {u"😀", "?", "?"},
        {u"€", "\x80", "\x80"},
        {u"“”‘’", "\x93\x94\x91\x92", "\x93\x94\x91\x92"},
        {u"–—…", "\x96\x97\x85", "\x96\x97\x85"},
        {u"™Œ½²ßñ", "\x99\x8C\xBD\xB2\xDF\xF1", "\x99\x8C\xBD\xB2\xDF\xF1"},
    };
    const CodePage cp("CP1252");
    std::printf("| character | Windows (wine) | glibc |\n| --- | --- | --- |\n");
    for (const auto& c : cases) {
        const std::string got = cp.FromUtf16(c.text);
        const std::string shown = Utf8FromUtf16(c.text);
        // For Ω the row shows 4F against 3F; rows where both agree stay out of the table.
        if (got != c.glibc)
            std::printf("| %s | %s | %s |\n", shown.c_str(), Hex(got).c_str(),
                        Hex(c.glibc).c_str());
        EXPECT_EQ(Hex(got), Hex(c.windows)) << shown;
    }
}

TEST(WindowsCodePage, ConvertsBothWaysUndefinedBytesIncluded) {
    const CodePage cp("CP1252");
    EXPECT_EQ(cp.FromUtf16(u"ñ€"), "\xF1\x80");
    EXPECT_EQ(cp.ToUtf16("\xF1\x80"), u"ñ€");
    // Windows reads the five bytes CP1252 leaves undefined as their C1 controls, and back.
    EXPECT_EQ(cp.ToUtf16("a\x81\x8D\x8F\x90\x9D"), u"a\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(cp.FromUtf16(u"\u0081\u009D"), "\x81\x9D");
    EXPECT_TRUE(cp.RoundTrips(u"Ñandú € «»\u0081"));
    // Ł best-fits to a plain L, which reads back as L, so the text is changed.
    EXPECT_FALSE(cp.RoundTrips(u"Łódź"));
    // The explicit length keeps the null inside the string; built from the pointer alone it would
    // end after "a".
    EXPECT_FALSE(cp.RoundTrips(std::u16string(u"a\0b", 3)));
    EXPECT_EQ(cp.FromUtf16(u"plain"), "plain");
    EXPECT_EQ(cp.ToUtf16(""), u"");
}

TEST(WindowsCodePage, KnowsIconvsNamesAndRefusesOthers) {
    for (const char* name : {"CP1252", "cp1252", "WINDOWS-1252", "MS-ANSI", "1252"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CodePage(name).FromUtf16(u"é€"), "\xE9\x80");
    }
    // The d is written \x64 because a literal d after \xF3 would be read as a further hex digit.
    EXPECT_EQ(CodePage("CP1250").FromUtf16(u"Łódź"), "\xA3\xF3\x64\x9F");
    EXPECT_EQ(CodePage("ISO-8859-15").FromUtf16(u"€"), "\xA4");
    EXPECT_EQ(CodePage("UTF-8").ToUtf16("\xC5\x81"), u"Ł");
    EXPECT_EQ(CodePage("CP932").ToUtf16("\x82\xA0"), u"あ");
    for (const char* name : {"NO-SUCH-PAGE", "CP", "CP99999", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::ThrownText<Error>([&] { CodePage page(name); }),
                  std::string("Unknown code page '") + name + "'");
    }
}

}  // namespace
}  // namespace zv
