/*
 * Pins how a secret is read from the file that bears its name in a credentials directory, and
 * which file modes count as readable by everyone. A missing file or directory gives no value,
 * while a file that is there but cannot be read throws. The directory is passed in directly,
 * except in the test of FromEnvironment, which changes the process environment and puts it back at
 * the end.
 */
#include "config/credentials.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "config/file_access.h"
#include "platform/error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

TEST(Credentials, AreTheFilesContentWithoutOneFinalLineFeed) {
    const test::TempDir dir("zv-credentials");
    const struct {
        std::string bytes;
        std::string value;
    } cases[] = {
        {"s3cret", "s3cret"},
        {"s3cret\n", "s3cret"},
        {"s3cret\n\n", "s3cret\n"},
        {"s3cret\r\n", "s3cret\r"},
        {" with blanks \n", " with blanks "},
        {"", ""},
        {"\n", ""},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"Provider=SQLNCLI11.1;Data Source=erp;Password=\"a;b\"\n",
         "Provider=SQLNCLI11.1;Data Source=erp;Password=\"a;b\""},
    };
    // One object serves all rows while the file changes beneath it, so Read has to fetch the
    // content on each call; a value kept from the first row would fail the later ones.
    const Credentials credentials(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        dir.Write(Credentials::kPassword, c.bytes);
        EXPECT_EQ(credentials.Read(Credentials::kPassword), c.value);
    }
    // Larger than one read.
    const std::string big(10000, 'x');
    dir.Write(Credentials::kErpConnection, big + "\n");
    EXPECT_EQ(credentials.Read(Credentials::kErpConnection), big);
}

TEST(Credentials, NoneWithoutTheFileOrTheDirectory) {
    const test::TempDir dir("zv-credentials");
    EXPECT_EQ(Credentials(dir.Path()).Read(Credentials::kPassword), std::nullopt);
    EXPECT_EQ(Credentials(dir / "missing").Read(Credentials::kPassword), std::nullopt);
    EXPECT_EQ(Credentials("").Read(Credentials::kPassword), std::nullopt);
    // The directory named by a file: still no credentials.
    const std::string file = dir.Write("file", "x");
    // A path below a regular file fails with ENOTDIR instead of ENOENT; both have to count as
    // absent.
    EXPECT_EQ(Credentials(file).Read(Credentials::kPassword), std::nullopt);
}

TEST(Credentials, OneThatCannotBeReadIsAnErrorNamingIt) {
    const test::TempDir dir("zv-credentials");
    // A directory in the place of the file cannot be read even by root, so this failure does not
    // depend on who runs the test.
    fs::create_directory(dir / Credentials::kPassword);
    EXPECT_EQ(
        test::ThrownText<Error>([&] { Credentials(dir.Path()).Read(Credentials::kPassword); }),
        "Credential manufab-password cannot be read: Is a directory");
}

TEST(Credentials, ComeFromTheDirectoryTheServiceManagerNames) {
    const test::TempDir dir("zv-credentials");
    dir.Write(Credentials::kPassword, "from-systemd\n");
    const char* before = std::getenv("CREDENTIALS_DIRECTORY");
    // Copied at once, since setenv may invalidate what getenv returned. The optional keeps an
    // unset variable apart from an empty one.
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("CREDENTIALS_DIRECTORY", dir.Path().c_str(), 1);
    EXPECT_EQ(Credentials::FromEnvironment().Read(Credentials::kPassword), "from-systemd");
    ::setenv("CREDENTIALS_DIRECTORY", "", 1);
    EXPECT_EQ(Credentials::FromEnvironment().Read(Credentials::kPassword), std::nullopt);
    ::unsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(Credentials::FromEnvironment().Read(Credentials::kPassword), std::nullopt);
    // If it was unset before, the unsetenv above has already restored it.
    if (saved)
        ::setenv("CREDENTIALS_DIRECTORY", saved->c_str(), 1);
}

TEST(ReadableByOthers, OnlyTheWorldReadBitCounts) {
    const test::TempDir dir("zv-mode");
    const std::string file = dir.Write("config.ini", "x");
    // The result is the whole mode and not just the bit: 0644 comes back as 0644. Group rights do
    // not matter, and 0004 counts although the owner cannot read.
    const struct {
        unsigned mode;
        std::optional<unsigned> readable;
    } cases[] = {
        {0600, std::nullopt}, {0640, std::nullopt}, {0660, std::nullopt}, {0644, 0644},
        {0604, 0604},         {0666, 0666},         {0004, 0004},         {0400, std::nullopt},
    };
    for (const auto& c : cases) {
        // Prints the mode in decimal: 0644 shows up as 420.
        SCOPED_TRACE(c.mode);
        fs::permissions(file, static_cast<fs::perms>(c.mode));
        EXPECT_EQ(ReadableByOthers(file), c.readable);
    }
    EXPECT_EQ(ReadableByOthers((dir / "missing").string()), std::nullopt);
}

}  // namespace
}  // namespace zv
