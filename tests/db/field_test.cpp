#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/ole_date.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "tests/db/memory_dataset.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using test::MemoryDataset;

// Opens a one-column dataset whose only row holds `cell`.
struct OneCell {
    OneCell(FieldDef def, Value cell, const CodePage* ansi = nullptr)
        : defs{def}, ds(defs, {{std::string(def.name), def.kind}}, {{std::move(cell)}}, ansi) {
        ds.Open();
    }
    Field& field() { return *ds.Fields()[0]; }
    FieldDef defs[1];
    MemoryDataset ds;
};

TEST(StringFieldRead, GoesThroughTheCodePage) {
    struct AnsiCase {
        const char* what;
        std::u16string delivered;
        int size;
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
    CodePage cp1252("CP1252");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneCell one({"s", Kind::String, c.size, true}, c.delivered, &cp1252);
        EXPECT_EQ(one.field().AsString(), c.expected);
    }
}

TEST(StringFieldRead, NullAndEmptyBothReadEmpty) {
    CodePage cp1252("CP1252");
    EXPECT_EQ(OneCell({"s", Kind::String, 10}, Value{}, &cp1252).field().AsString(), u"");
    EXPECT_EQ(OneCell({"s", Kind::String, 10}, std::u16string(), &cp1252).field().AsString(), u"");
}

TEST(WideStringFieldRead, DeliveredAsIsUpToNul) {
    EXPECT_EQ(OneCell({"w", Kind::WideString, 4}, u"中文 ñ long text").field().AsString(),
              u"中文 ñ long text");
    EXPECT_EQ(OneCell({"w", Kind::WideString}, std::u16string(u"x\0y", 3)).field().AsString(),
              u"x");
    EXPECT_EQ(OneCell({"w", Kind::WideString}, Value{}).field().AsString(), u"");
}

TEST(FloatAsInteger, RoundsHalfToEven) {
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
        {2147483647.4, 2147483647},
        {-2147483648.5, -2147483648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        OneCell one({"f", Kind::Float}, c.value);
        EXPECT_EQ(one.field().AsInteger(), c.expected);
    }
}

TEST(FloatAsInteger, OutsideTheRangeIsRefusedNamingFieldAndValue) {
    for (double v : {2147483647.5, 3e9, -2147483649.0, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(v);
        OneCell one({"codped", Kind::Float}, v);
        const std::string text = test::ThrownText<Error>([&] { one.field().AsInteger(); });
        EXPECT_NE(text.find("mem: "), std::string::npos) << text;
        EXPECT_NE(text.find("'codped'"), std::string::npos) << text;
        EXPECT_NE(text.find("outside the Integer range"), std::string::npos) << text;
    }
    OneCell big({"codped", Kind::Float}, 3e9);
    EXPECT_EQ(test::ThrownText<Error>([&] { big.field().AsInteger(); }),
              "mem: Value 3000000000 of field 'codped' is outside the Integer range");
}

TEST(NullReads, GiveTheKindsEmptyValue) {
    EXPECT_EQ(OneCell({"f", Kind::Float}, Value{}).field().AsInteger(), 0);
    EXPECT_EQ(OneCell({"f", Kind::Float}, Value{}).field().AsFloat(), 0.0);
    EXPECT_EQ(OneCell({"i", Kind::Integer}, Value{}).field().AsInteger(), 0);
    EXPECT_EQ(OneCell({"d", Kind::DateTime}, Value{}).field().AsDateTime(), 0.0);
}

TEST(IntegerRead, ExtremesUnchanged) {
    EXPECT_EQ(OneCell({"i", Kind::Integer}, std::int64_t{-2147483648}).field().AsInteger(),
              -2147483648);
    EXPECT_EQ(OneCell({"i", Kind::Integer}, std::int64_t{2147483647}).field().AsInteger(),
              2147483647);
}

// A dataset with one started row of the six declared kinds.
struct Started {
    static constexpr FieldDef defs[] = {
        {"w", Kind::WideString, 100}, {"d20", Kind::WideString}, {"i", Kind::Integer},
        {"f", Kind::Float},           {"day", Kind::Date},       {"dt", Kind::DateTime},
    };
    Started()
        : ds(defs, {{"w", Kind::WideString},
                    {"d20", Kind::WideString},
                    {"i", Kind::Integer},
                    {"f", Kind::Float},
                    {"day", Kind::Date},
                    {"dt", Kind::DateTime}}) {
        ds.Open();
        ds.Append();
    }
    Field& f(const char* name) { return ds.FieldByName(name); }
    const Value& posted(int column) { return ds.posted.at(0).at(column); }
    MemoryDataset ds;
};

TEST(WideStringWrite, CutsToSizeWithoutSplittingAPair) {
    Started s;
    s.f("w").AsWideString(std::u16string(150, u'a'));
    EXPECT_EQ(s.f("w").AsString(), std::u16string(100, u'a'));
    EXPECT_EQ(s.f("d20").Size(), 20);
    // A pair that would straddle the cut is dropped whole.
    s.f("d20").AsWideString(std::u16string(19, u'a') + u"\U0001F600");
    EXPECT_EQ(s.f("d20").AsString(), std::u16string(19, u'a'));
    s.f("d20").AsWideString(std::u16string(18, u'a') + u"\U0001F600z");
    EXPECT_EQ(s.f("d20").AsString(), std::u16string(18, u'a') + u"\U0001F600");
}

TEST(Writes, EmptyTextIsAValueAndUnwrittenFieldsStayNull) {
    Started s;
    s.f("w").AsWideString(u"");
    s.f("i").AsInteger(-2147483648);
    s.ds.Post();
    EXPECT_EQ(std::get<std::u16string>(s.posted(0)), u"");
    EXPECT_TRUE(IsNull(s.posted(1)));
    EXPECT_EQ(std::get<std::int64_t>(s.posted(2)), -2147483648);
}

TEST(DateWrite, KeepsTheRoundedDay) {
    const struct {
        const char* what;
        double value;
        int year, month, day;
    } cases[] = {
        {"afternoon", OleFromCivil({2021, 6, 21, 15, 30}), 2021, 6, 21},
        {"late millisecond rounds up", OleFromCivil({2021, 6, 21, 23, 59, 59, 999'600'000}), 2021,
         6, 22},
        {"earlier millisecond stays", OleFromCivil({2021, 6, 21, 23, 59, 59, 999'400'000}), 2021, 6,
         21},
        {"midnight", OleFromCivil({2021, 6, 21}), 2021, 6, 21},
        {"zero is the epoch", 0.0, 1899, 12, 30},
        {"negative names the day", -1.25, 1899, 12, 29},
        {"minus half a day is still day zero", -0.5, 1899, 12, 30},
        {"leap day", OleFromCivil({2024, 2, 29, 12}), 2024, 2, 29},
        {"far past", OleFromCivil({1601, 1, 1}), 1601, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Started s;
        s.f("day").AsDateTime(c.value);
        auto civil = CivilFromOleDay(static_cast<std::int64_t>(s.f("day").AsDateTime()));
        EXPECT_EQ(civil.year, c.year);
        EXPECT_EQ(civil.month, c.month);
        EXPECT_EQ(civil.day, c.day);
        EXPECT_EQ(s.f("day").AsDateTime(), std::trunc(s.f("day").AsDateTime()))
            << "time of day kept";
    }
}

TEST(DateTimeWrite, KeepsTheValue) {
    Started s;
    s.f("dt").AsDateTime(44368.645833);
    EXPECT_EQ(s.f("dt").AsDateTime(), 44368.645833);
}

TEST(Writes, RefusedOutsideAStartedRow) {
    static constexpr FieldDef defs[] = {{"i", Kind::Integer}};
    MemoryDataset ds(defs, {{"i", Kind::Integer}}, {{std::int64_t{1}}});
    const auto write = [&] { ds.Fields()[0]->AsInteger(5); };
    EXPECT_EQ(test::ThrownText<Error>(write), "Operation is not allowed for closed dataset");
    ds.Open();
    EXPECT_EQ(test::ThrownText<Error>(write), "mem: Dataset not in edit or insert mode");
    ds.Append();
    EXPECT_NO_THROW(write());
}

TEST(Binding, ByNameIgnoringCaseWithExactMessages) {
    static constexpr FieldDef defs[] = {{"Cantidad", Kind::Float}};
    MemoryDataset ok(defs, {{"x", Kind::Integer}, {"CANTIDAD", Kind::Float}},
                     {{std::int64_t{1}, 2.5}});
    ok.Open();
    EXPECT_EQ(ok.Fields()[0]->AsFloat(), 2.5);

    MemoryDataset missing(defs, {{"x", Kind::Integer}});
    EXPECT_THROW(missing.Open(), Error);
    EXPECT_EQ(test::ThrownText<Error>([&] { missing.Open(); }), "mem: Field 'Cantidad' not found");
    EXPECT_FALSE(missing.Active());

    MemoryDataset wrong(defs, {{"cantidad", Kind::LargeInt}});
    EXPECT_EQ(test::ThrownText<Error>([&] { wrong.Open(); }),
              "mem: Type mismatch for field 'Cantidad', expecting: Float actual: LargeInt");
}

TEST(Cursor, WalksEveryRowOnceAndCountsOnlyWhenOpen) {
    static constexpr FieldDef defs[] = {{"i", Kind::Integer}};
    MemoryDataset ds(defs, {{"i", Kind::Integer}},
                     {{std::int64_t{1}}, {std::int64_t{2}}, {std::int64_t{3}}});
    EXPECT_EQ(test::ThrownText<Error>([&] { ds.RecordCount(); }),
              "mem: Cannot perform this operation on a closed dataset");
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    int sum = 0;
    for (; !ds.Eof(); ds.Next())
        sum += ds.Fields()[0]->AsInteger();
    EXPECT_EQ(sum, 6);
    ds.SQL.Clear();  // changing the text closes the dataset
    EXPECT_FALSE(ds.Active());
}

TEST(Post, RefusedRowStaysStartedAndCloseDropsIt) {
    static constexpr FieldDef defs[] = {{"i", Kind::Integer}};
    struct Refusing : MemoryDataset {
        using MemoryDataset::MemoryDataset;
        void Insert(std::span<const Value>) override { throw Error("SQL Error: Duplicate entry"); }
    } ds(defs, {{"i", Kind::Integer}});
    ds.Open();
    ds.Append();
    ds.Fields()[0]->AsInteger(7);
    EXPECT_THROW(ds.Post(), Error);
    EXPECT_EQ(ds.GetState(), Dataset::State::Insert);
    EXPECT_EQ(ds.Fields()[0]->AsInteger(), 7);
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.GetState(), Dataset::State::Browse);
}

}  // namespace
}  // namespace zv
