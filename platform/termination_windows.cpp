#include <algorithm>
#include <atomic>

#include "platform/error.h"
#include "platform/termination.h"
#include "platform/wide_text_windows.h"

namespace zv {

namespace {

// A console control handler can reach nothing but static storage: the event of the live
// instance, or none once it is gone.
std::atomic<HANDLE> liveEvent{nullptr};
// Whether this process has a handler installed that outlives the instance (IgnoreWhenGone).
std::atomic<bool> lingering{false};

BOOL WINAPI OnControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (HANDLE event = liveEvent.load())
                ::SetEvent(event);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (HANDLE event = liveEvent.load())
                ::SetEvent(event);
            // The system ends the process as soon as this returns; waiting here lets the main
            // thread finish its cycle and return, which ends the process (and this wait) in
            // turn. Windows' own time limit still applies.
            ::Sleep(INFINITE);
            return TRUE;
        case CTRL_LOGOFF_EVENT:
            // A user logging off says nothing to a service (the only process that gets it).
            return TRUE;
        default:
            return FALSE;
    }
}

[[noreturn]] void Fail() {
    throw Error(SystemMessage(::GetLastError()));
}

}  // namespace

TerminationSignals::TerminationSignals() {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr)
        Fail();
    HANDLE expected = nullptr;
    if (!liveEvent.compare_exchange_strong(expected, event)) {
        ::CloseHandle(event);
        throw Error("Signal handling is already installed");
    }
    event_ = event;
    wake_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake_ == nullptr || (!lingering.load() && !::SetConsoleCtrlHandler(OnControl, TRUE))) {
        const DWORD error = ::GetLastError();
        liveEvent.store(nullptr);
        ::CloseHandle(event);
        if (wake_ != nullptr)
            ::CloseHandle(static_cast<HANDLE>(wake_));
        ::SetLastError(error);
        Fail();
    }
}

TerminationSignals::~TerminationSignals() {
    liveEvent.store(nullptr);
    // Left installed with no event behind it, the handler ignores Ctrl-C and Ctrl-Break.
    if (ignoreWhenGone_)
        lingering.store(true);
    else if (!lingering.load())
        ::SetConsoleCtrlHandler(OnControl, FALSE);
    ::CloseHandle(static_cast<HANDLE>(event_));
    ::CloseHandle(static_cast<HANDLE>(wake_));
}

bool TerminationSignals::Wait(std::chrono::milliseconds timeout) {
    // Below INFINITE (0xFFFFFFFF): 49 days at most, which stands for "for ever".
    const auto ms = std::clamp<long long>(timeout.count(), 0, INFINITE - 1);
    const HANDLE events[] = {static_cast<HANDLE>(event_), static_cast<HANDLE>(wake_)};
    const DWORD woken = ::WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(ms));
    return woken == WAIT_OBJECT_0 || woken == WAIT_OBJECT_0 + 1;
}

bool TerminationSignals::Drain() {
    // Reset before the loop looks at its work: a wake after this stays pending.
    ::ResetEvent(static_cast<HANDLE>(wake_));
    // A request landing between the look and the reset is taken with the one looked at.
    if (::WaitForSingleObject(static_cast<HANDLE>(event_), 0) != WAIT_OBJECT_0)
        return false;
    ::ResetEvent(static_cast<HANDLE>(event_));
    return true;
}

void TerminationSignals::Request() {
    ::SetEvent(static_cast<HANDLE>(event_));
}

void TerminationSignals::EndWait() {
    ::SetEvent(static_cast<HANDLE>(wake_));
}

}  // namespace zv
