#include <gtest/gtest.h>

#include "app/application_title.h"
#include "app/error_box.h"
#include "app/error_text.h"
#include "app/run_control.h"
#include "tests/app/qt_print.h"

namespace zv::app {
namespace {

TEST(ApplicationTitle, IsTheFileNameUpToTheFirstDotWithTheRestLowerCase) {
    const struct {
        const char* file;
        const char* title;
    } cases[] = {
        {"zovudevoziz", "zovudevoziz"},
        {"ZOVUDEVOZIZ", "Zovudevoziz"},
        {"ZovuDevozIZ.bin", "Zovudevoziz"},
        {"zovu.tar.gz", "zovu"},
        {"zOVU", "zovu"},
        {"ÑANDÚ.exe", "Ñandú"},
        {".hidden", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationTitle(QString::fromUtf8(c.file)), QString::fromUtf8(c.title))
            << c.file;
    }
}

TEST(ErrorBoxText, AppendsAPeriodAfterACharacterAboveIt) {
    const struct {
        const char* message;
        const char* text;
    } cases[] = {
        {"File access denied", "File access denied."},
        {"I/O error 5", "I/O error 5."},
        {"Done.", "Done."},
        {"", ""},
        {"Ends in a blank ", "Ends in a blank "},
        {"Bang!", "Bang!"},
        {"(paren)", "(paren)"},
        {"comma,", "comma,"},
        {"dash-", "dash-"},  // "-" is below "."
        {"slash/", "slash/."},
        {"colon:", "colon:."},
        {"accent é", "accent é."},
        {"line\n", "line\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.text))
            << c.message;
    }
}

TEST(ErrorRecord, IsOneLineWhateverTheTextHolds) {
    EXPECT_EQ(ErrorRecord("zovudevoziz", "The specified file was not found."),
              "zovudevoziz: The specified file was not found.\n");
    EXPECT_EQ(ErrorRecord("t", "lib.so !\n\rUse TZConnection.LibraryLocation."),
              "t: lib.so ! Use TZConnection.LibraryLocation.\n");
    EXPECT_EQ(ErrorRecord("t", "a\r\n\r\nb\tc\x1b[31md"), "t: a b c [31md\n");
    EXPECT_EQ(ErrorRecord("t", "\r\nboth ends\n"), "t: both ends\n");
    EXPECT_EQ(ErrorRecord("t", ""), "t: \n");
}

TEST(ApplicationErrorText, NamesClassModuleAndAddress) {
    EXPECT_EQ(ApplicationErrorText("zv::Error", "zovudevoziz", 0x1a2b3c, "Too many open files"),
              "Exception zv::Error in module zovudevoziz at 001A2B3C.\nToo many open files.\n");
    // Only a final "." is spared; other punctuation still gets one.
    EXPECT_EQ(ApplicationErrorText("E", "m", 0x123456789, "Done."),
              "Exception E in module m at 23456789.\nDone.\n");
    EXPECT_EQ(ApplicationErrorText("E", "m", 0, "Bang!"),
              "Exception E in module m at 00000000.\nBang!.\n");
    EXPECT_EQ(ApplicationErrorText("E", "m", 0, ""), "Exception E in module m at 00000000.\n\n");
}

TEST(CycleLine, SummarisesACycleOrItsFailure) {
    CycleSummary summary;
    summary.lines = 12;
    summary.headers = 4;
    summary.articles = 2;
    summary.orders = 1;
    summary.orderLines = 12;
    summary.duration = std::chrono::milliseconds(35);
    EXPECT_EQ(CycleLine(3, summary, true),
              "cycle 3: 12 pending lines, 4 headers; added 2 articles, 1 orders, 12 order lines; "
              "35 ms");
    // A cycle that ran to its end tells what it did to the snapshot and the staging table.
    summary.reachedEnd = true;
    summary.snapshot = {9, 2, 3, false};
    summary.staging = {0, 4, 4, true};
    EXPECT_EQ(CycleLine(3, summary, true),
              "cycle 3: 12 pending lines, 4 headers; added 2 articles, 1 orders, 12 order lines; "
              "pedidospendientes kept 9, deleted 2, inserted 3; pedidostmp kept 0, deleted 4, "
              "inserted 4 (rewritten); 35 ms");
    summary.headers = 0;
    EXPECT_EQ(CycleLine(3, summary, true),
              "cycle 3: 12 pending lines, 0 headers; added 2 articles, 1 orders, 12 order lines; "
              "pedidospendientes kept 9, deleted 2, inserted 3; 35 ms");
    EXPECT_EQ(CycleLine(4, std::nullopt, true), "cycle 4: failed");
    EXPECT_EQ(CycleLine(5, std::nullopt, false), "cycle 5: failed; timer off");
}

}  // namespace
}  // namespace zv::app
