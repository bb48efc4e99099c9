// config.ini and the credentials on Windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "config/config_file.h"
#include "config/credentials.h"
#include "config/file_access.h"
#include "platform/error.h"
#include "tests/support/thrown.h"
#include "tests/windows/temp_dir.h"

namespace zv {
namespace {

// Checks how config.ini and the credentials are read from real files in a temporary directory. The
// tests cover the split into lines, the message shown for each way a read can fail, and the rule
// that credentials come from a directory passed in by the program.
TEST(WindowsConfigFile, ReadsTheFirstFiveLinesAsBytes) {
    const test::WindowsTempDir dir("zv-config");
    // Mixes both line endings, a byte that is not valid UTF-8, an empty fourth line that still
    // counts, and a sixth line that must be dropped.
    const std::string path =
        dir.Write("config.ini", "db1\r\nuser\nS3cr\xE9t\r\n\nProvider=x\nsixth\n");
    const ConfigLines lines = ReadConfigFile(path);
    EXPECT_EQ(lines, (ConfigLines{"db1", "user", "S3cr\xE9t", "", "Provider=x"}));
    const std::string big(10000, 'h');
    EXPECT_EQ(ReadConfigFile(dir.Write("big.ini", big + "\nu\n"))[0], big);
    // Byte 0x1A ends the text, so the second line is "b" without the c. The literal is split
    // because \x1A followed by c would be one longer escape.
    EXPECT_EQ(ReadConfigFile(dir.Write("eof.ini",
                                       "a\nb\x1A"
                                       "c\nd"))[1],
              "b");
}

TEST(WindowsConfigFile, GivesTheUsersTextForEachFailure) {
    const test::WindowsTempDir dir("zv-config");
    const auto failure = [](const std::string& path) {
        return test::ThrownText<Error>([&] { ReadConfigFile(path); });
    };
    EXPECT_EQ(failure((dir / "none.ini").string()), "The specified file was not found");
    EXPECT_EQ(failure((dir / "no-dir" / "config.ini").string()),
              "The specified file was not found");
    // A directory exists but cannot be opened as a file, so it counts as denied, not as missing.
    EXPECT_EQ(failure(dir.Path().string()), "File access denied");
    EXPECT_EQ(failure(""), "Invalid filename");
    // 300 characters exceed the 255 a single name may have.
    EXPECT_EQ(failure((dir / std::string(300, 'n')).string()), "Invalid filename");

    // Open for writing in another program: a sharing violation, by its number.
    const std::string path = dir.Write("config.ini", "db1\n");
    // FILE_SHARE_READ is left out, so opening the file to read fails with 32 while this handle is
    // open; once it is closed, the same path reads normally.
    HANDLE writer = ::CreateFileW((dir / "config.ini").c_str(), GENERIC_WRITE, FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(failure(path), "I/O error 32");
    ::CloseHandle(writer);
    EXPECT_EQ(ReadConfigFile(path)[0], "db1");
}

TEST(WindowsCredentials, OnlyFromADirectoryNamedInTheProgram) {
    const test::WindowsTempDir dir("zv-credentials");
    dir.Write(Credentials::kPassword, "s3cret\n");
    // The variable is systemd's: Windows takes the secrets from config.ini.
    ::_putenv_s("CREDENTIALS_DIRECTORY", dir.Path().string().c_str());
    // The directory does hold the password file, so an empty result shows that the variable is
    // ignored.
    EXPECT_EQ(Credentials::FromEnvironment().Read(Credentials::kPassword), std::nullopt);
    ::_putenv_s("CREDENTIALS_DIRECTORY", "");
    EXPECT_EQ(Credentials(dir.Path()).Read(Credentials::kPassword), "s3cret");
    EXPECT_EQ(Credentials(dir.Path()).Read(Credentials::kErpConnection), std::nullopt);
    EXPECT_EQ(ReadableByOthers(dir.Write("config.ini", "a\nb\nc\n")), std::nullopt);
}

}  // namespace
}  // namespace zv
