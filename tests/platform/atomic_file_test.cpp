// Replacing a file so that a reader finds the old one or the new one, with the mode asked for
// whatever the umask, and nothing left behind when it cannot.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

using ::zv::test::ReadFile;

unsigned Mode(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

std::vector<std::string> Names(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFile, WritesOrReplacesTheWholeFileWithTheModeAskedForAndNothingBeside) {
    test::TempDir dir("zv-atomic");
    const auto path = dir / "zovudevoziz.prom";
    const mode_t before = ::umask(077);
    ReplaceFile(path, "first\n", 0644);
    EXPECT_EQ(ReadFile(path), "first\n");
    EXPECT_EQ(Mode(path), 0644u);

    // A reader that holds the old file keeps reading it whole.
    std::ifstream old(path, std::ios::binary);
    ReplaceFile(path, std::string(100000, 'x'), 0644);
    std::stringstream held;
    held << old.rdbuf();
    EXPECT_EQ(held.str(), "first\n");
    EXPECT_EQ(ReadFile(path), std::string(100000, 'x'));
    ReplaceFile(path, "", 0600);
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(Mode(path), 0600u);
    ::umask(before);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"zovudevoziz.prom"});
}

TEST(ReplaceFile, NamesThePathAndTheReasonAndLeavesNoTemporaryFile) {
    test::TempDir dir("zv-atomic");
    EXPECT_EQ(
        test::ThrownText<Error>([&] { ReplaceFile(dir / "missing" / "z.prom", "x", 0644); }),
        "cannot write " + (dir / "missing" / "z.prom").string() + ": No such file or directory");
    // A directory in the way of the rename.
    std::filesystem::create_directory(dir / "z.prom");
    std::filesystem::create_directory(dir / "z.prom" / "inside");
    EXPECT_EQ(test::ThrownText<Error>([&] { ReplaceFile(dir / "z.prom", "x", 0644); }),
              "cannot write " + (dir / "z.prom").string() + ": Is a directory");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"z.prom"});
}

}  // namespace
}  // namespace zv
