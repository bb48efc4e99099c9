// The service seam under the service control manager (wine's services.exe in the tests): this
// test program installs itself as a service, which windows_test_main.cpp runs as ServiceBody.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/error.h"
#include "platform/windows_service.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

// Polls the service until it reaches `state`; the last status seen.
SERVICE_STATUS WaitFor(SC_HANDLE service, DWORD state) {
    SERVICE_STATUS status{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::QueryServiceStatus(service, &status) && status.dwCurrentState != state &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return status;
}

// Starts the installed service `name`, stops it, and expects it stopped with `exitCode`.
void ExpectStartedAndStoppedWith(SC_HANDLE manager, const std::wstring& name, DWORD exitCode) {
    SC_HANDLE service =
        ::OpenServiceW(manager, name.c_str(), SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(::StartServiceW(service, 0, nullptr)) << ::GetLastError();
    EXPECT_EQ(WaitFor(service, SERVICE_RUNNING).dwCurrentState, SERVICE_RUNNING);

    SERVICE_STATUS status{};
    ASSERT_TRUE(::ControlService(service, SERVICE_CONTROL_STOP, &status)) << ::GetLastError();
    status = WaitFor(service, SERVICE_STOPPED);
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
    EXPECT_EQ(status.dwServiceSpecificExitCode, exitCode);
    ::CloseServiceHandle(service);
}

std::string Log() {
    std::ifstream in(ServiceLogPath(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(WindowsService, InstalledStartedStoppedAsSigtermStopsAndUninstalled) {
    const std::wstring name = L"zv-test-" + std::to_wstring(::GetCurrentProcessId());
    std::filesystem::remove(ServiceLogPath());
    InstallService({name,
                    L"zovudevoziz test",
                    L"The Windows tests' own service",
                    {L"--run-as-service", name},
                    false});
    EXPECT_TRUE(
        test::ThrownText<Error>([&] {
            InstallService({name, L"", L"", {}, false});
        }).starts_with("Cannot install service " + std::string(name.begin(), name.end()) + ": "));

    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    // The body's own result, as the service's exit code.
    ExpectStartedAndStoppedWith(manager, name, 7);

    const std::string log = Log();
    const std::string utf8(name.begin(), name.end());
    EXPECT_NE(log.find(" service " + utf8 + " started\n"), std::string::npos) << log;
    // The body's own standard error is not checked: under wine reopening it on the log fails.
    EXPECT_NE(log.find(" service " + utf8 + " stopped, exit code 7\n"), std::string::npos) << log;

    UninstallService(name);
    // Gone once its process has ended.
    SC_HANDLE gone = nullptr;
    for (int i = 0; i < 100; ++i) {
        gone = ::OpenServiceW(manager, name.c_str(), SERVICE_QUERY_STATUS);
        if (gone == nullptr)
            break;
        ::CloseServiceHandle(gone);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    ::CloseServiceHandle(manager);
    EXPECT_TRUE(test::ThrownText<Error>([&] {
                    UninstallService(name);
                }).starts_with("Cannot uninstall service " + utf8 + ": "));
}

// A stop during a cycle that still waits on a server ends the process from inside the body;
// the manager still hears that the service stopped, with the body's status, not a crash.
TEST(WindowsService, ABodyThatEndsTheProcessIsReportedStopped) {
    const std::wstring name = L"zv-test-end-" + std::to_wstring(::GetCurrentProcessId());
    const std::string utf8(name.begin(), name.end());
    std::filesystem::remove(ServiceLogPath());
    InstallService({name, L"", L"", {L"--run-as-service", name, L"--end-process"}, false});
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    ASSERT_NE(manager, nullptr);
    ExpectStartedAndStoppedWith(manager, name, 9);
    ::CloseServiceHandle(manager);
    EXPECT_NE(Log().find(" service " + utf8 + " stopped, exit code 9\n"), std::string::npos)
        << Log();
    UninstallService(name);
}

TEST(WindowsService, RunningOutsideTheServiceManagerIsRefused) {
    EXPECT_EQ(test::ThrownText<Error>(
                  [] { RunAsService(L"zv-not-a-service", [](TerminationSignals&) { return 0; }); }),
              "Not started as a service: start it with the service control manager (sc start "
              "zv-not-a-service)");
}

}  // namespace
}  // namespace zv
