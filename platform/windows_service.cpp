#include "platform/windows_service.h"

#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/error.h"
#include "platform/executable.h"
#include "platform/mutex.h"
#include "platform/wide_text_windows.h"

namespace zv {

namespace {

// Owns a handle of the service control manager or of one service.
class ServiceHandle {
  public:
    explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ~ServiceHandle() {
        if (handle_)
            ::CloseServiceHandle(handle_);
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    SC_HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    SC_HANDLE handle_;
};

[[noreturn]] void Fail(const char* what, const std::wstring& name, DWORD error) {
    throw Error(std::string(what) + " service " + Utf8FromWide(name) + ": " + SystemMessage(error));
}

// The service's own lines, appended to its log.
void Log(const std::string& text) {
    AppendToServiceLog(text + "\n");
}

// What the dispatcher's threads share while one service runs: the control handler runs on the
// thread that called RunAsService, the service's body on one the manager starts.
struct Running {
    std::wstring name;
    const std::function<int(TerminationSignals&)>* body = nullptr;
    Mutex mutex;
    int result ZV_GUARDED_BY(mutex) = 0;
    SERVICE_STATUS_HANDLE handle ZV_GUARDED_BY(mutex) = nullptr;
    SERVICE_STATUS status ZV_GUARDED_BY(mutex){};
    TerminationSignals* stop ZV_GUARDED_BY(mutex) = nullptr;
    bool stopRequested ZV_GUARDED_BY(mutex) = false;

    void Report(DWORD state, DWORD exitCode = NO_ERROR, DWORD waitHint = 0) ZV_EXCLUDES(mutex) {
        MutexLock lock(mutex);
        ReportLocked(state, exitCode, waitHint);
    }
    // The last touch of this object: once the manager hears of the stop, the dispatcher returns
    // in RunAsService, which destroys it, so no lock may still be held when it does.
    void ReportStopped(int exitCode) ZV_EXCLUDES(mutex) {
        SERVICE_STATUS last{};
        SERVICE_STATUS_HANDLE to = nullptr;
        {
            MutexLock lock(mutex);
            result = exitCode;
            Fill(SERVICE_STOPPED, static_cast<DWORD>(exitCode), 0);
            last = status;
            to = handle;
        }
        ::SetServiceStatus(to, &last);
    }
    void ReportLocked(DWORD state, DWORD exitCode, DWORD waitHint) ZV_REQUIRES(mutex) {
        Fill(state, exitCode, waitHint);
        ::SetServiceStatus(handle, &status);
    }
    void Fill(DWORD state, DWORD exitCode, DWORD waitHint) ZV_REQUIRES(mutex) {
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted =
            state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
        status.dwWin32ExitCode = exitCode == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
        status.dwServiceSpecificExitCode = exitCode;
        status.dwWaitHint = waitHint;
        status.dwCheckPoint =
            state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : status.dwCheckPoint + 1;
    }
};

// The service this process runs, while its dispatcher runs. The one state of the process's own:
// the manager calls ServiceMain without a context, and error output asks from any thread
// whether the process is a service and where its log is.
class ServiceSlot {
  public:
    void Enter(Running& service, std::filesystem::path log) ZV_EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        if (running_ != nullptr)
            throw Error("A service already runs in this process");
        running_ = &service;
        log_ = std::move(log);
    }
    void Leave() ZV_EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        running_ = nullptr;
        log_.clear();
    }
    // The running service; null when none runs.
    Running* Current() ZV_EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        return running_;
    }
    // The running service's log; empty when none runs or it has none of its own.
    std::filesystem::path Log() ZV_EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        return log_;
    }

  private:
    Mutex mutex_;
    Running* running_ ZV_GUARDED_BY(mutex_) = nullptr;
    std::filesystem::path log_ ZV_GUARDED_BY(mutex_);
};

ServiceSlot& Slot() {
    static ServiceSlot slot;
    return slot;
}

DWORD WINAPI OnControl(DWORD control, DWORD, void*, void* context) {
    auto& service = *static_cast<Running*>(context);
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN: {
            MutexLock lock(service.mutex);
            service.stopRequested = true;
            if (service.stop) {
                // A running cycle ends first; the hint covers one.
                service.ReportLocked(SERVICE_STOP_PENDING, NO_ERROR, 30000);
                service.stop->Request();
            }
            return NO_ERROR;
        }
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void Stopped(Running& service, int result) {
    Log("service " + Utf8FromWide(service.name) + " stopped, exit code " + std::to_string(result));
    service.ReportStopped(result);
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
    Running& service = *Slot().Current();
    // Errors go to the log; a service's standard error goes nowhere.
    // What the program writes to standard error goes to the log too.
    if (::_wfreopen(ServiceLogPath().c_str(), L"ab", stderr) != nullptr)
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    const SERVICE_STATUS_HANDLE handle =
        ::RegisterServiceCtrlHandlerExW(service.name.c_str(), OnControl, &service);
    if (handle == nullptr) {
        Log("cannot register the service's control handler: " + SystemMessage(::GetLastError()));
        MutexLock lock(service.mutex);
        service.result = 1;
        return;
    }
    {
        MutexLock lock(service.mutex);
        service.handle = handle;
    }
    service.Report(SERVICE_START_PENDING, NO_ERROR, 10000);
    int result = 1;
    try {
        TerminationSignals stop;
        {
            MutexLock lock(service.mutex);
            service.stop = &stop;
            // A stop that came while starting is not lost.
            if (service.stopRequested)
                stop.Request();
            service.ReportLocked(SERVICE_RUNNING, NO_ERROR, 0);
        }
        Log("service " + Utf8FromWide(service.name) + " started");
        try {
            result = (*service.body)(stop);
        } catch (const std::exception& e) {
            Log(e.what());
        }
        MutexLock lock(service.mutex);
        service.stop = nullptr;
    } catch (const std::exception& e) {
        Log(e.what());
    }
    Stopped(service, result);
}

}  // namespace

std::filesystem::path ServiceLogPath() {
    std::filesystem::path log = Slot().Log();
    if (!log.empty())
        return log;
    return ExecutablePath().replace_extension(".log");
}

bool RunningAsService() {
    return Slot().Current() != nullptr;
}

void ReportServiceStopped(int exitCode) {
    if (Running* service = Slot().Current())
        Stopped(*service, exitCode);
}

void AppendToServiceLog(std::string_view text) {
    const std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    std::tm local{};
    if (::localtime_s(&local, &now) == 0)
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines += std::string(stamp) + " " +
                 std::string(text.substr(0, end == std::string_view::npos ? text.size() : end)) +
                 "\n";
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // One write per call: the cycle's thread and the control thread may both write.
    FILE* log = ::_wfopen(ServiceLogPath().c_str(), L"ab");
    if (log == nullptr)
        return;
    std::setvbuf(log, nullptr, _IOFBF, lines.size() + 1);
    std::fwrite(lines.data(), 1, lines.size(), log);
    std::fclose(log);
}

std::wstring QuotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote are doubled.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

void InstallService(const ServiceSetup& setup) {
    const char* what = "Cannot install";
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        Fail(what, setup.name, ::GetLastError());
    // The executable's path always quoted: a path with blanks is otherwise read up to the first
    // blank, and a program of that name would run in its place.
    std::wstring commandLine = L"\"" + ExecutablePath().wstring() + L"\"";
    for (const std::wstring& argument : setup.arguments)
        commandLine += L" " + QuotedArgument(argument);
    const std::wstring& display = setup.displayName.empty() ? setup.name : setup.displayName;
    ServiceHandle service(::CreateServiceW(
        manager.Get(), setup.name.c_str(), display.c_str(), SERVICE_CHANGE_CONFIG,
        SERVICE_WIN32_OWN_PROCESS, setup.automaticStart ? SERVICE_AUTO_START : SERVICE_DEMAND_START,
        SERVICE_ERROR_NORMAL, commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service)
        Fail(what, setup.name, ::GetLastError());
    if (!setup.description.empty()) {
        std::wstring text = setup.description;
        SERVICE_DESCRIPTIONW description{text.data()};
        // Only a label for the Services window: the service works without it.
        ::ChangeServiceConfig2W(service.Get(), SERVICE_CONFIG_DESCRIPTION, &description);
    }
}

void UninstallService(const std::wstring& name, std::chrono::milliseconds wait) {
    const char* what = "Cannot uninstall";
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        Fail(what, name, ::GetLastError());
    ServiceHandle service(
        ::OpenServiceW(manager.Get(), name.c_str(), DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS));
    if (!service)
        Fail(what, name, ::GetLastError());
    SERVICE_STATUS status{};
    if (::QueryServiceStatus(service.Get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
        ::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (::QueryServiceStatus(service.Get(), &status) &&
               status.dwCurrentState != SERVICE_STOPPED &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!::DeleteService(service.Get()))
        Fail(what, name, ::GetLastError());
}

int RunAsService(const std::wstring& name, const std::function<int(TerminationSignals&)>& body,
                 const std::filesystem::path& log) {
    Running service;
    service.name = name;
    service.body = &body;
    Slot().Enter(service, log);
    std::wstring serviceName = name;
    SERVICE_TABLE_ENTRYW table[] = {{serviceName.data(), ServiceMain}, {nullptr, nullptr}};
    const BOOL dispatched = ::StartServiceCtrlDispatcherW(table);
    const DWORD error = ::GetLastError();
    Slot().Leave();
    if (!dispatched) {
        if (error == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)
            throw Error(
                "Not started as a service: start it with the service control manager "
                "(sc start " +
                Utf8FromWide(name) + ")");
        Fail("Cannot run", name, error);
    }
    MutexLock lock(service.mutex);
    return service.result;
}

}  // namespace zv
