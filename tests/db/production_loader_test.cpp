/*
 * Checks what a production connection reports when its client library cannot be used: nothing at
 * the path, a file that is no library, or a library that lacks the client's entry points. Each
 * case goes through one helper, which compares the whole text thrown with one of two messages, one
 * for a missing file and one for a file that was found but not loaded. The fixture supplies a
 * scratch directory for the bad files and removes it after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "db/production/production_connection.h"
#include "platform/error.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

std::string Missing(const std::string& path) {
    return "None of the dynamic libraries can be found or is not loadable: " + path +
           " !\n\rUse TZConnection.LibraryLocation if the location is invalid.";
}

std::string NotLoadable(const std::string& path) {
    return "Client-Library " + path +
           " found but could not be loaded. Check compile-target and library compatibility!";
}

// Connecting, and asking for the session (which connects), each fail with `message`, every time.
void ExpectLoadFailure(const std::string& path, const std::string& message) {
    SCOPED_TRACE(path);
    ProductionConnection connection(path, 1, test::kProductionDeadlines);
    EXPECT_EQ(test::ThrownText<Error>([&] { connection.Open(); }), message);
    EXPECT_FALSE(connection.Connected());
    // A failed load must leave nothing behind that lets the second attempt pass or fail
    // differently.
    EXPECT_EQ(test::ThrownText<Error>([&] { connection.Session(); }), message);
    EXPECT_FALSE(connection.Connected());
}

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps runs that happen side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("zv-loader-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string File(const std::string& name, const std::string& content) {
        const fs::path path = dir_ / name;
        // The unnamed stream closes at the end of this statement, so the content is written before
        // the path is handed out.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    fs::path dir_;
};

TEST_F(LoaderTest, NoFileAtTheLocation) {
    ExpectLoadFailure((dir_ / "libmysql.so").string(), Missing((dir_ / "libmysql.so").string()));
    ExpectLoadFailure("", Missing(""));
}

TEST_F(LoaderTest, AFileThatIsNoLibrary) {
    const std::string shortText = File("short.so", "not a library\n");
    ExpectLoadFailure(shortText, NotLoadable(shortText));
    const std::string longText = File("long.so", std::string(4096, 'x'));
    ExpectLoadFailure(longText, NotLoadable(longText));
}

TEST_F(LoaderTest, ABareFileNameIsTakenFromTheCurrentDirectoryOnly) {
    // The system has a client library of this name; the one meant here is the file beside us.
    const std::string name = fs::path(DefaultLibraryLocation()).filename().string();
    File(name, "not a library\n");
    const fs::path previous = fs::current_path();
    // The current directory belongs to the whole process. The checks in between do not stop the
    // test when they fail, so the line that restores it is still reached before TearDown removes
    // the directory.
    fs::current_path(dir_);
    ExpectLoadFailure(name, NotLoadable(name));
    // With the file gone the answer must change to the missing one; a search of the system's
    // library directories would find the installed client instead.
    fs::remove(dir_ / name);
    ExpectLoadFailure(name, Missing(name));
    fs::current_path(previous);
}

TEST_F(LoaderTest, ALibraryWithoutTheClientsEntryPoints) {
    ExpectLoadFailure(ZV_NOT_A_CLIENT_LIBRARY, NotLoadable(ZV_NOT_A_CLIENT_LIBRARY));
}

TEST(DefaultLibraryLocation, IsTheClientTheBuildFound) {
    EXPECT_TRUE(fs::is_regular_file(DefaultLibraryLocation())) << DefaultLibraryLocation();
}

}  // namespace
}  // namespace zv
