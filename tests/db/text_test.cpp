/*
 * Compares conversions between UTF-16, UTF-8 and named code pages with literal bytes and
 * characters. The UTF-8 tests call two free functions, first on well-formed text and then on input
 * that cannot be decoded, which comes back as U+FFFD instead of an error. The code page tests
 * build a CodePage by name, hold its two conversions against each other and then hold RoundTrips
 * against what both of them return. No test leaves state behind for another.
 */
#include <gtest/gtest.h>

#include "db/text.h"
#include "platform/code_page.h"

namespace zv {
namespace {

TEST(Utf8, RoundTripsBmpAndAstralText) {
    // The explicit length 3 keeps the NUL inside the string; without it the text would end after
    // the x.
    for (std::u16string s : {std::u16string(u""), std::u16string(u"ñá€中"),
                             std::u16string(u"a\U0001F600b"), std::u16string(u"x\0y", 3)}) {
        EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(s)), s);
    }
    EXPECT_EQ(Utf8FromUtf16(u"ñ"), "\xC3\xB1");
}

TEST(Utf8, NonCharactersBecomeReplacementCharacters) {
    // Each byte of a refused sequence gives its own U+FFFD, so ED A0 80 becomes three. F4 8F BF
    // BF, the last valid sequence, marks the border to F4 90 80 80.
    EXPECT_EQ(Utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");                      // overlong "/"
    EXPECT_EQ(Utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");            // a surrogate
    EXPECT_EQ(Utf16FromUtf8("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
    EXPECT_EQ(Utf16FromUtf8("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
}

TEST(Utf8, BrokenInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf16FromUtf8("a\xC3"), u"a\uFFFD");
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    EXPECT_EQ(Utf16FromUtf8("\xFF"
                            "b"),
              u"\uFFFDb");
    // EF BF BD is U+FFFD in UTF-8. Half a surrogate pair is replaced on its own, and the letter
    // next to it survives.
    EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xD800), u'a', char16_t(0xDC00)}),
              "\xEF\xBF\xBD"
              "a"
              "\xEF\xBF\xBD");
}

TEST(CodePage, ConvertsBothWaysAndRefusesUnknownNames) {
    CodePage cp("CP1252");
    EXPECT_EQ(cp.FromUtf16(u"ñ€"), "\xF1\x80");
    EXPECT_EQ(cp.ToUtf16("\xF1\x80"), u"ñ€");
    EXPECT_THROW(CodePage("NO-SUCH-PAGE"), std::exception);
}

// Bytes a Windows code page leaves undefined in 0x80-0x9F read as the control character of the
// same number, as on Windows, and go back to their byte; elsewhere an undefined byte is U+FFFD.
TEST(CodePage, UndefinedBytesReadAsWindowsReadsThem) {
    const struct {
        const char* page;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"CP1252", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"CP1252", "a\x81\x80\xF1\x9D", u"a\u0081€ñ\u009D"},
        {"cp1252", "\x90", u"\u0090"},
        {"WINDOWS-1252", "\x8F", u"\u008F"},
        {"MS-ANSI", "\x8D", u"\u008D"},
        {"CP1250", "\x81\x83\x88\x90\x98", u"\u0081\u0083\u0088\u0090\u0098"},
        {"CP1251", "\x98\xC0", u"\u0098А"},
        {"CP1253", "\x8A\x9F", u"\u008A\u009F"},
        {"CP1254", "\x8E\x9E", u"\u008E\u009E"},
        {"CP1255", "\x8C\x9A", u"\u008C\u009A"},
        {"CP1257", "\x83\x9F", u"\u0083\u009F"},
        {"CP1258", "\x8A\x9A", u"\u008A\u009A"},
        {"CP874", "\x81\x99\x80", u"\u0081\u0099€"},
        {"WINDOWS-874", "\x9F", u"\u009F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        CodePage cp(c.page);
        EXPECT_EQ(cp.ToUtf16(c.bytes), c.text);
        EXPECT_EQ(cp.FromUtf16(c.text), c.bytes);
        EXPECT_TRUE(cp.RoundTrips(c.text));
    }
    // Undefined above 0x9F, or in a page that is not Windows': no character of Windows' own.
    EXPECT_EQ(CodePage("CP1253").ToUtf16("\xAA"), u"\uFFFD");
    EXPECT_EQ(CodePage("CP1257").ToUtf16("\xA1"), u"\uFFFD");
    EXPECT_EQ(CodePage("ISO-8859-3").ToUtf16("\xA5"), u"\uFFFD");
    EXPECT_EQ(CodePage("ISO-8859-15").FromUtf16(u"\u0081"), "\x81");  // defined there
    EXPECT_EQ(CodePage("CP1251").FromUtf16(u"\u0081"), "?");          // 0x81 is Ѓ there
}

// Readers skip both conversions for text that RoundTrips: that must never change a result.
TEST(CodePage, RoundTripsOnlyWhatBothConversionsGiveBackUnchanged) {
    for (const char* name : {"CP1252", "ISO-8859-15", "CP932"}) {
        SCOPED_TRACE(name);
        CodePage cp(name);
        std::u16string all;
        // The counter is wider than a UTF-16 unit: a char16_t would wrap from 0xFFFF to 0 and the
        // loop would never end.
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            const std::u16string one(1, static_cast<char16_t>(u));
            if (!cp.RoundTrips(one))
                continue;
            all += one;
            // An accepted character must take exactly one byte, so in CP932 the two-byte
            // characters have to be refused.
            ASSERT_EQ(cp.FromUtf16(one).size(), 1u) << "U+" << std::hex << static_cast<unsigned>(u);
            ASSERT_EQ(cp.ToUtf16(cp.FromUtf16(one)), one)
                << "U+" << std::hex << static_cast<unsigned>(u);
        }
        // Converting the accepted characters as one string also shows that neighbouring bytes are
        // not read together as a two-byte character.
        EXPECT_EQ(cp.ToUtf16(cp.FromUtf16(all)), all);
        EXPECT_TRUE(cp.RoundTrips(u"Ap"));
        EXPECT_FALSE(cp.RoundTrips(std::u16string(u"a\0b", 3)));
        EXPECT_FALSE(cp.RoundTrips(u"a\U0001F600b"));
    }
    CodePage cp1252("CP1252");
    EXPECT_TRUE(cp1252.RoundTrips(u"Ñandú € «»"));
    EXPECT_FALSE(cp1252.RoundTrips(u"Łódź"));
    EXPECT_FALSE(cp1252.RoundTrips(u"\uFFFD"));
}

}  // namespace
}  // namespace zv
