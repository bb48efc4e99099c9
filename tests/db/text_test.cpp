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

TEST(Utf8, BrokenInputBecomesReplacementCharacters) {
    EXPECT_EQ(Utf16FromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Utf16FromUtf8("\xFF"
                            "b"),
              u"\uFFFDb");
    EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(CodePage, ConvertsBothWaysAndRefusesUnknownNames) {
    CodePage cp("CP1252");
    EXPECT_EQ(cp.FromUtf16(u"ñ€"), "\xF1\x80");
    EXPECT_EQ(cp.ToUtf16("\xF1\x80"), u"ñ€");
    EXPECT_THROW(CodePage("NO-SUCH-PAGE"), std::exception);
}

}  // namespace
}  // namespace zv
