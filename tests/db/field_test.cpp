// The rules by which a typed field reads and writes a value, without a server.
#include "db/field_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/round_half_even.h"
#include "platform/code_page.h"

namespace zv {
namespace {

// A case passes the delivered UTF-16 text through code page 1252, with the field's size as a limit
// in bytes. Blanks at either end have to survive, so a reader that trims would fail the first two
// cases.
TEST(AnsiTextRead, GoesThroughTheCodePage) {
    struct AnsiCase {
        const char* what;
        std::u16string delivered;
        std::size_t size;
        std::u16string expected;
    };
    const AnsiCase cases[] = {
        {"padding kept", u"E1        ", 10, u"E1        "},
        {"leading blanks kept", u"  E1", 10, u"  E1"},
        {"cut to size bytes", std::u16string(60, u'x'), 50, std::u16string(50, u'x')},
        {"code page letters kept", u"Ñandú €", 20, u"Ñandú €"},
        {"code page letters filling the size kept", u"Ñandú", 5, u"Ñandú"},
        {"code page letters cut to size", u"Ñandús", 5, u"Ñandú"},
        {"unknown letter becomes a similar one", u"Łódź", 20, u"Lódz"},
        {"no similar letter gives the default character", u"a中b", 20, u"a?b"},
        {"astral character is one default character", u"a\U0001F600b", 20, u"a?b"},
        {"ends at the first NUL", std::u16string(u"ab\0cd", 5), 20, u"ab"},
        {"cut applies to bytes before the NUL", u"abcdef", 3, u"abc"},
    };
    const CodePage cp1252("CP1252");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh buffer for each case, so that no text of the case before can reach the result.
        std::u16string room;
        EXPECT_EQ(ReadAnsiText(c.delivered, c.size, cp1252, room), c.expected);
    }
}

TEST(AnsiTextRead, NullAndEmptyBothReadEmpty) {
    const CodePage cp1252("CP1252");
    // The buffer starts with text in it, so a result taken from an uncleared buffer would not
    // compare as empty.
    std::u16string room = u"left over";
    EXPECT_EQ(ReadAnsiText(Value{}, 10, cp1252, room), u"");
    EXPECT_EQ(ReadAnsiText(std::u16string(), 10, cp1252, room), u"");
}

TEST(WideTextRead, DeliveredAsIsUpToNul) {
    EXPECT_EQ(ReadWideText(u"中文 ñ long text \U0001F600"), u"中文 ñ long text \U0001F600");
    // The length is given because a literal converted without it would end at the NUL already, and
    // the reader would have nothing to cut.
    EXPECT_EQ(ReadWideText(std::u16string(u"x\0y", 3)), u"x");
    EXPECT_EQ(ReadWideText(Value{}), u"");
}

// The range applies to the rounded value: 2147483647.4 lies above the largest int32 but rounds to
// it, and the tie -2147483648.5 goes to the even -2147483648.
TEST(RoundedWholeRead, RoundsHalfToEven) {
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {7.4999, 7},
        {1234.0, 1234},
        {0.5, 0},
        {1.5, 2},
        {-0.0, 0},
        {2147483647.4, 2147483647},
        {-2147483648.5, -2147483648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ReadRoundedWhole(c.value), c.expected);
    }
}

TEST(RoundHalfEven, AgreesWithTheLibraryInTheDefaultMode) {
    // 0.49999999999999994 is the largest double below a half; adding 0.5 and taking the floor
    // would make it 1. From 2^52 (4503599627370496) on doubles have no fraction, so the values
    // around it test where rounding has to stop.
    for (double v : {0.5, 1.5, 2.5, -0.5, -1.5, -0.4, 0.49999999999999994, 1e-300, -0.0, 0.0,
                     4503599627370495.5, -4503599627370495.5, 4503599627370497.0, 1e300,
                     2251799813685248.5, 123456.50000000001, double(INFINITY), -double(INFINITY)}) {
        SCOPED_TRACE(v);
        const double rounded = RoundHalfEven(v);
        EXPECT_EQ(rounded, std::nearbyint(v));
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own: -0.4 has to give -0.0.
        EXPECT_EQ(std::signbit(rounded), std::signbit(std::nearbyint(v)));
    }
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
}

TEST(RoundedWholeRead, NoneOutsideTheIntegerRangeWithTheFieldsMessage) {
    // 2147483647.5 is a tie whose even neighbour is 2147483648, one past the largest int32, so it
    // is refused where 2147483647.4 is taken.
    for (double v : {2147483647.5, 3e9, -2147483649.0, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ReadRoundedWhole(v), std::nullopt);
    }
    EXPECT_EQ(OutsideIntegerText("codped", 3e9),
              "Value 3000000000 of field 'codped' is outside the Integer range");
    EXPECT_EQ(OutsideIntegerText("numlin", std::nan("")),
              "Value nan of field 'numlin' is outside the Integer range");
    // The function builds the text without checking the range itself: this value would round into
    // it.
    EXPECT_EQ(OutsideIntegerText("x", -2147483648.5),
              "Value -2147483648.5 of field 'x' is outside the Integer range");
    EXPECT_EQ(NotFiniteText("cantidad"), "Field 'cantidad' holds no finite number");
}

TEST(NullRead, GivesTheKindsEmptyValue) {
    EXPECT_EQ(ReadRoundedWhole(Value{}), 0);
    EXPECT_EQ(ReadNumber(Value{}), 0.0);
    EXPECT_EQ(ReadWhole(Value{}), 0);
}

TEST(WholeRead, ExtremesUnchanged) {
    EXPECT_EQ(ReadWhole(std::int64_t{-2147483648}), -2147483648);
    EXPECT_EQ(ReadWhole(std::int64_t{2147483647}), 2147483647);
    // A decimal column an Integer field stands on arrives as a whole number.
    EXPECT_EQ(ReadNumber(std::int64_t{-7}), -7.0);
    EXPECT_EQ(ReadRoundedWhole(std::int64_t{42}), 42);
}

TEST(TextWrite, CutsToSizeWithoutSplittingAPair) {
    EXPECT_EQ(WriteText(std::u16string(150, u'a'), 100), std::u16string(100, u'a'));
    EXPECT_EQ(WriteText(u"short", 100), u"short");
    EXPECT_EQ(WriteText(u"", 20), u"");
    // A pair that would straddle the cut is dropped whole.
    EXPECT_EQ(WriteText(std::u16string(19, u'a') + u"\U0001F600", 20), std::u16string(19, u'a'));
    // 18 letters and the two halves of the pair fill the 20 units exactly, so just the z is cut.
    EXPECT_EQ(WriteText(std::u16string(18, u'a') + u"\U0001F600z", 20),
              std::u16string(18, u'a') + u"\U0001F600");
}

}  // namespace
}  // namespace zv
