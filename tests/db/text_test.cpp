#include <gtest/gtest.h>

#include "db/text.h"
#include "platform/code_page.h"

namespace zv {
namespace {

TEST(Utf8, RoundTripsBmpAndAstralText) {
    for (std::u16string s : {std::u16string(u""), std::u16string(u"ñá€中"),
                             std::u16string(u"a\U0001F600b"), std::u16string(u"x\0y", 3)}) {
        EXPECT_EQ(Utf16FromUtf8(Utf8FromUtf16(s)), s);
    }
    EXPECT_EQ(Utf8FromUtf16(u"ñ"), "\xC3\xB1");
}

TEST(Utf8, NonCharactersBecomeReplacementCharacters) {
    EXPECT_EQ(Utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");                      // overlong "/"
    EXPECT_EQ(Utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");            // a surrogate
    EXPECT_EQ(Utf16FromUtf8("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
    EXPECT_EQ(Utf16FromUtf8("\xF4\x8F\xBF\xBF"), u"\U0010FFFF");
}

TEST(Utf8, BrokenInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf16FromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Utf16FromUtf8("\xFF"
                            "b"),
              u"\uFFFDb");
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

// Readers skip both conversions for text that RoundTrips: that must never change a result.
TEST(CodePage, RoundTripsOnlyWhatBothConversionsGiveBackUnchanged) {
    for (const char* name : {"CP1252", "ISO-8859-15", "CP932"}) {
        SCOPED_TRACE(name);
        CodePage cp(name);
        std::u16string all;
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            const std::u16string one(1, static_cast<char16_t>(u));
            if (!cp.RoundTrips(one))
                continue;
            all += one;
            ASSERT_EQ(cp.FromUtf16(one).size(), 1u) << "U+" << std::hex << static_cast<unsigned>(u);
            ASSERT_EQ(cp.ToUtf16(cp.FromUtf16(one)), one)
                << "U+" << std::hex << static_cast<unsigned>(u);
        }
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
