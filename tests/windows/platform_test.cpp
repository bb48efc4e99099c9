// Windows' side of the platform seams.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config_file.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/executable.h"
#include "platform/process_identity.h"
#include "platform/shared_library.h"
#include "platform/termination.h"
#include "platform/windows_service.h"
#include "tests/support/thrown.h"
#include "tests/windows/temp_dir.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// Checks the Windows implementations behind the platform interfaces: the program's own path, the
// process identity, whole-file replacement, stop requests, library loading and the quoting of
// service arguments. Each test calls the real system and compares what comes back. Content serves
// the replacement test and reads in binary mode, so that line endings are compared exactly as they
// were written.
std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(WindowsExecutable, IsThisProgramAndConfigIniSitsBesideIt) {
    const fs::path self = ExecutablePath();
    EXPECT_TRUE(self.is_absolute()) << self;
    // Ties the test to the name of the built program; renaming the executable means changing this
    // line.
    EXPECT_EQ(self.filename(), "windows_tests.exe");
    EXPECT_TRUE(fs::is_regular_file(self));
    EXPECT_EQ(ConfigFileBeside(self), self.parent_path() / "config.ini");
}

TEST(WindowsProcessIdentity, NamesTheHostAndThisProcess) {
    const std::string identity = ProcessIdentity();
    const std::string pid = " pid " + std::to_string(::GetCurrentProcessId());
    ASSERT_TRUE(identity.ends_with(pid)) << identity;
    // Strictly longer than the suffix, so something must stand before " pid ".
    EXPECT_GT(identity.size(), pid.size());
}

TEST(WindowsReplaceFile, WritesOrReplacesTheWholeFileAndLeavesNothingBeside) {
    const test::WindowsTempDir dir("zv-replace");
    const fs::path path = dir / "z.prom";
    ReplaceFile(path, "first\n", 0644);
    EXPECT_EQ(Content(path), "first\n");
    // Three million bytes replace six, and then nothing replaces them, so leftovers of a longer
    // earlier content would show.
    const std::string big(3'000'000, 'x');
    ReplaceFile(path, big, 0644);
    EXPECT_EQ(Content(path), big);
    ReplaceFile(path, "", 0600);
    EXPECT_EQ(Content(path), "");
    // One entry, z.prom itself: any temporary file left in the directory would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    const std::string text =
        test::ThrownText<Error>([&] { ReplaceFile(dir / "missing" / "z.prom", "x", 0644); });
    EXPECT_TRUE(text.starts_with("cannot write " + (dir / "missing" / "z.prom").string() + ": "))
        << text;
    // The text must go on after the prefix, so the message also carries a reason.
    EXPECT_GT(text.size(), ("cannot write " + (dir / "missing" / "z.prom").string() + ": ").size());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(WindowsTermination, ARequestIsPendingUntilDrained) {
    // One instance may exist at a time: while this one lives, constructing the second at the end
    // throws.
    TerminationSignals stop;
    EXPECT_FALSE(stop.Drain());
    EXPECT_FALSE(stop.Wait(std::chrono::milliseconds(0)));
    EXPECT_FALSE(stop.Wait(std::chrono::milliseconds(50)));
    stop.Request();
    // A pending request ends the wait at once; the hour would pass only if the request were lost.
    EXPECT_TRUE(stop.Wait(std::chrono::hours(1)));
    // Wait does not consume the request, so a second call still sees it. Drain reports it once and
    // clears it.
    EXPECT_TRUE(stop.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(stop.Drain());
    EXPECT_FALSE(stop.Drain());
    // A wake ends the wait but asks for no stop.
    stop.EndWait();
    EXPECT_TRUE(stop.Wait(std::chrono::hours(1)));
    // Drain returns false because no stop was asked for, yet it clears the wake, so the next Wait
    // finds nothing pending.
    EXPECT_FALSE(stop.Drain());
    EXPECT_FALSE(stop.Wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(test::ThrownText<Error>([] { TerminationSignals second; }),
              "Signal handling is already installed");
}

TEST(WindowsTermination, CtrlBreakIsAStopRequest) {
    // Must exist before the event is sent, since the default handling of Ctrl-Break ends the
    // process.
    TerminationSignals stop;
    // Ctrl-Break, not Ctrl-C: a process group's Ctrl-C may be switched off by its parent.
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0))
        GTEST_SKIP() << "no console to send Ctrl-Break on";
    // Windows delivers the event on a thread of its own, so the request may arrive a little after
    // the call returns.
    EXPECT_TRUE(stop.Wait(std::chrono::seconds(30)));
    EXPECT_TRUE(stop.Drain());
}

TEST(WindowsSharedLibrary, LoadsADllAndTellsMissingFromNotLoadable) {
    const fs::path dll = ExecutablePath().parent_path() / "libmariadb.dll";
    {
        SharedLibrary library(dll.string());
        EXPECT_NE(library.Symbol("mysql_init"), nullptr);
        // An absent symbol gives null and does not throw.
        EXPECT_EQ(library.Symbol("no_such_symbol"), nullptr);
    }
    const test::WindowsTempDir dir("zv-library");
    const auto reason = [](const std::string& path) {
        const auto failure =
            test::Thrown<SharedLibrary::LoadFailure>([&] { SharedLibrary l(path); });
        return failure ? failure->reason : SharedLibrary::LoadFailure::Reason{};
    };
    EXPECT_EQ(reason((dir / "none.dll").string()), SharedLibrary::LoadFailure::Reason::Missing);
    EXPECT_EQ(reason(""), SharedLibrary::LoadFailure::Reason::Missing);
    // An empty path and a directory both count as Missing; NotLoadable is for a file that exists
    // but is no library, as below.
    EXPECT_EQ(reason(dir.Path().string()), SharedLibrary::LoadFailure::Reason::Missing);
    const std::string text = dir.Write("text.dll", "not a library");
    EXPECT_EQ(reason(text), SharedLibrary::LoadFailure::Reason::NotLoadable);
}

TEST(WindowsService, ArgumentsAreQuotedAsCommandLineToArgvReadsThem) {
    const struct {
        std::wstring argument;
        std::wstring quoted;
    } cases[] = {
        {L"plain", L"plain"},
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"C:\\dir with blank\\", L"\"C:\\dir with blank\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"C:\\no\\blank", L"C:\\no\\blank"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotedArgument(c.argument), c.quoted);
        // The way back, through Windows' own parser.
        int count = 0;
        // The parser treats the first word as the program name under simpler rules, so the
        // argument under test has to come second.
        const std::wstring line = L"program.exe " + c.quoted;
        wchar_t** args = ::CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(args, nullptr);
        EXPECT_EQ(count, 2);
        // EXPECT_EQ lets the test run on after a wrong count, so args[1] is read only when it
        // exists.
        if (count == 2) {
            EXPECT_EQ(std::wstring(args[1]), c.argument);
        }
        ::LocalFree(args);
    }
}

}  // namespace
}  // namespace zv
