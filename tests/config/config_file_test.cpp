/*
 * Pins three things about config.ini: how its bytes are split into five lines, where it is looked
 * for, and which text a failed read gives. Splitting and locating are checked as tables of inputs
 * and results, without touching a file. ConfigFileTest works on real files in a temporary
 * directory and compares the text of the Error thrown. Its last two tests change something that
 * belongs to the whole process, the user or the descriptor limit, so the first does it in a child
 * and the second puts the limit back before looking at the outcome.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>

#include "platform/error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

struct SplitCase {
    const char* name;
    // A std::string and not a char pointer, because the NUL row holds a zero byte and gives its
    // length, 4, by hand.
    std::string bytes;
    ConfigLines lines;
};

TEST(ConfigLines, SplitsTheFirstFiveLinesByTheByteRules) {
    // Lines end at LF alone, and a CR disappears wherever it stands: "d\rb\nu\r\n\rp" gives "db",
    // "u", "p". Some literals are cut in two after a hex escape, since "\x1A" followed directly by
    // "er" would read the e as a third hex digit.
    const SplitCase cases[] = {
        {"crlf",
         "db\r\nuser\r\npass\r\nx\r\nDriver=a;Server=b\r\n",
         {"db", "user", "pass", "x", "Driver=a;Server=b"}},
        {"lf only", "db\nuser\npass\nx\nerp\n", {"db", "user", "pass", "x", "erp"}},
        {"four lines", "db\nuser\npass\nx\n", {"db", "user", "pass", "x", ""}},
        {"no line end at the end", "db\nuser", {"db", "user", "", "", ""}},
        {"empty file", "", {"", "", "", "", ""}},
        {"only line ends", "\n\n\n\n\n\n", {"", "", "", "", ""}},
        {"sixth and later lines", "1\n2\n3\n4\n5\n6\n7", {"1", "2", "3", "4", "5"}},
        {"byte-order mark is data",
         "\xEF\xBB\xBF"
         "db\nu",
         {"\xEF\xBB\xBF"
          "db",
          "u", "", "", ""}},
        {"lone CR is dropped", "d\rb\nu\r\n\rp", {"db", "u", "p", "", ""}},
        {"CR before CR LF", "db\r\r\nu", {"db", "u", "", "", ""}},
        {"Ctrl-Z ends the file",
         "db\nus\x1A"
         "er\npass\n",
         {"db", "us", "", "", ""}},
        {"Ctrl-Z first",
         "\x1A"
         "db\n",
         {"", "", "", "", ""}},
        {"blanks are kept", " db \n\tuser\n  \n", {" db ", "\tuser", "  ", "", ""}},
        {"8-bit bytes pass", "db\nus\xF1r\n", {"db", "us\xF1r", "", "", ""}},
        {"NUL is a byte", std::string("d\0b\n", 4), {std::string("d\0b", 3), "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitConfigLines(c.bytes), c.lines);
    }
}

TEST(ConfigLines, LiveBesideTheExecutable) {
    EXPECT_EQ(ConfigFileBeside("/opt/zv/bin/zovudevoziz"), fs::path("/opt/zv/bin/config.ini"));
}

// A program installed under /usr reads the user's own config.ini: its directory is the system's.
TEST(ConfigLines, DefaultToTheUsersOwnForAProgramInstalledUnderUsr) {
    // The variables arrive as arguments, so no row has to change the environment. nullptr stands
    // for an unset variable and "" for an empty one; the rows expect both to count as absent.
    struct Case {
        const char* executable;
        const char* xdgConfigHome;
        const char* home;
        const char* expected;
    };
    // The /usr2 row catches a plain text comparison: the path begins with "/usr" but lies in
    // another directory, so its config.ini stays beside the program.
    const Case cases[] = {
        {"/usr/bin/zovudevoziz", "/home/ana/.cfg", "/home/ana",
         "/home/ana/.cfg/zovudevoziz/config.ini"},
        {"/usr/bin/zovudevoziz", nullptr, "/home/ana", "/home/ana/.config/zovudevoziz/config.ini"},
        {"/usr/local/bin/zovudevoziz", "", "/home/ana", "/home/ana/.config/zovudevoziz/config.ini"},
        // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
        {"/usr/bin/zovudevoziz", "cfg", "/home/ana", "/home/ana/.config/zovudevoziz/config.ini"},
        {"/usr/bin/zovudevoziz", nullptr, nullptr, "/usr/bin/config.ini"},
        {"/usr/bin/zovudevoziz", nullptr, "", "/usr/bin/config.ini"},
        // A build tree or an unpacked copy keeps its config.ini beside it, as on Windows.
        {"/opt/zv/bin/zovudevoziz", "/home/ana/.cfg", "/home/ana", "/opt/zv/bin/config.ini"},
        {"/home/ana/src/build/zovudevoziz", nullptr, "/home/ana", "/home/ana/src/build/config.ini"},
        {"/usr2/zovudevoziz", nullptr, "/home/ana", "/usr2/config.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(DefaultConfigFile(c.executable, c.xdgConfigHome, c.home), fs::path(c.expected));
    }
}

class ConfigFileTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        return dir_.Write(name, bytes);
    }
    // Drops the lines that were read and keeps only the text of the Error, so it is meant for
    // paths whose reading must fail.
    static std::string ErrorOf(const std::string& path) {
        return test::ThrownText<Error>([&] { ReadConfigFile(path); });
    }

    zv::test::TempDir dir_{"zv-config"};
};

TEST_F(ConfigFileTest, ReadsAFileLongerThanOneBuffer) {
    const std::string longPassword(10000, 'p');
    // One line of 10,000 bytes and 20,000 more bytes after the fifth line: a reader that takes the
    // file in blocks has to join them without a gap, and still leave out the tail.
    const auto path = Write("config.ini", "db\r\nuser\r\n" + longPassword + "\r\n\r\nerp\r\n" +
                                              std::string(20000, 'z'));
    EXPECT_EQ(ReadConfigFile(path), (ConfigLines{"db", "user", longPassword, "", "erp"}));
}

TEST_F(ConfigFileTest, GivesTheUsersTextForEachFailure) {
    // A regular file used below as if it were a directory, which the system reports as ENOTDIR and
    // not as a missing file.
    Write("plain", "x");
    fs::create_directory(dir_ / "dir");
    fs::create_symlink(dir_ / "loop", dir_ / "loop");
    struct {
        // Holds a zero byte in one row; as a C string that path would end at "con" and name a
        // different file.
        std::string path;
        const char* message;
    } cases[] = {
        {(dir_ / "config.ini").string(), "The specified file was not found"},
        {(dir_ / "missing" / "config.ini").string(), "The specified file was not found"},
        {(dir_ / "dir").string(), "File access denied"},
        {(dir_ / "plain" / "config.ini").string(), "Invalid filename"},
        {(dir_ / std::string(300, 'n')).string(), "Invalid filename"},
        {"", "Invalid filename"},
        {(dir_ / "con").string() + std::string(1, '\0') + "fig.ini", "Invalid filename"},
        {(dir_ / "loop").string(), "I/O error 40"},  // ELOOP
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ErrorOf(c.path), c.message);
    }
}

TEST_F(ConfigFileTest, AFileWithoutReadRightIsDenied) {
    const auto path = Write("config.ini", "db\n");
    // Others may pass through the directory, so that the refusal comes from the mode of the file
    // itself and not from the way to it.
    fs::permissions(dir_.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(path, fs::perms::owner_write);
    if (::geteuid() != 0) {
        EXPECT_EQ(ErrorOf(path), "File access denied");
        return;
    }
    // Root reads anything: try as nobody in a child process.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // Stays in place if the change of user fails, so the parent's comparison then fails and
        // shows why.
        std::string message = "(could not become nobody)";
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            message = ErrorOf(path);
        // The text goes back through the pipe because a check that failed in the child would not
        // count in the parent. The child then leaves by _exit, which skips the exit handlers and
        // buffers it shares by copy with the parent.
        [[maybe_unused]] auto n = ::write(fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[256];
    // read returns 0 only when no write end is left open, which is why the parent closes its own
    // before this loop.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(message, "File access denied");
}

TEST_F(ConfigFileTest, RunningOutOfFileHandlesIsReported) {
    const auto path = Write("config.ini", "db\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free descriptor becomes the limit, so the next open has none left.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit tight = saved;
    // Descriptors must be below the limit: with 0 to 4 in use, dup gives 5, and a limit of 5
    // leaves no number to hand out. Only the soft limit is lowered, so it can be raised again
    // without special rights.
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::exception_ptr error;
    try {
        ReadConfigFile(path);
    } catch (...) {
        error = std::current_exception();
    }
    // Looked at only with descriptors to spare: sanitizer checks need some of their own.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(test::ThrownText<Error>([&] { std::rethrow_exception(error); }),
              "Too many open files");
}

}  // namespace
}  // namespace zv
