/*
 * Keeps the window, the error box and the driver's timer on one thread, with a message loop at the
 * centre. Work from another thread goes into a locked queue, and a message to the hidden window
 * `mail_` has the loop run it. The timer and a due box arrive at that window too, and Procedure
 * hands each to its handler. Exec lends the driver to these handlers while the loop runs, and Quit
 * posts the status that Exec returns.
 */
#include "app/win32/win32_front_end.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/run/driver.h"
#include "app/win32/error_box.h"
#include "platform/error.h"
#include "platform/wide_text_windows.h"

namespace zv::app {

namespace {

constexpr wchar_t kClass[] = L"ZovudevozizMail";
constexpr UINT kPosted = WM_APP + 1;
constexpr UINT kBox = WM_APP + 2;
constexpr UINT_PTR kWakeTimer = 1;

}  // namespace

Win32FrontEnd::Win32FrontEnd(const RecordLog& log, int showCommand)
    : WindowedFrontEnd(log), showCommand_(showCommand) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &Procedure;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.lpszClassName = kClass;
    // A second front end in the same process finds the class there already, which is no failure.
    if (::RegisterClassExW(&type) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Error("Cannot register the window class: " + SystemMessage(::GetLastError()));
    mail_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                              nullptr);
    if (mail_ == nullptr)
        throw Error("Cannot create the window: " + SystemMessage(::GetLastError()));
    ::SetWindowLongPtrW(mail_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32FrontEnd::~Win32FrontEnd() {
    form_.reset();
    ::DestroyWindow(mail_);
}

int Win32FrontEnd::Exec(Driver& driver) {
    driver_ = &driver;
    MSG message;
    int status = 0;
    for (;;) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            status = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1)
            throw Error("The message loop failed: " + SystemMessage(::GetLastError()));
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    driver_ = nullptr;
    return status;
}

void Win32FrontEnd::Post(std::function<void()> f) {
    {
        MutexLock lock(mutex_);
        posted_.push_back(std::move(f));
    }
    ::PostMessageW(mail_, kPosted, 0, 0);
}

void Win32FrontEnd::RunPosted() {
    std::deque<std::function<void()>> ready;
    {
        MutexLock lock(mutex_);
        // Taken out whole, so that the lock is free while the work runs and a function may itself
        // call Post. After three quick posts the first message runs all three, and the other two
        // find the queue empty.
        ready.swap(posted_);
    }
    for (const auto& f : ready)
        f();
}

void Win32FrontEnd::WakeAt(Clock::time_point at) {
    // Rounded up, so that the timer is not set short: 2.3 ms becomes 3. A time already past gives
    // 1 ms, and a new call replaces the timer still pending.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
    ::SetTimer(mail_, kWakeTimer, static_cast<UINT>(std::clamp<long long>(wait, 1, 0x7fffffff)),
               nullptr);
}

void Win32FrontEnd::PostBox() {
    ::PostMessageW(mail_, kBox, 0, 0);
}

void Win32FrontEnd::RunBox(const std::string& text, bool windowShown) {
    ShowErrorBox(windowShown ? form_->Handle() : nullptr, Log().Title(), text);
}

void Win32FrontEnd::ShowWindow(const WindowView& view) {
    form_ = std::make_unique<Form>([this] {
        if (driver_ != nullptr)
            driver_->Stop(StopBy::Close);
    });
    form_->ShowView(view);
    form_->Show(showCommand_);
}

void Win32FrontEnd::Quit(int status) {
    ::KillTimer(mail_, kWakeTimer);
    // Ends an open box's loop too.
    ::PostQuitMessage(status);
}

LRESULT CALLBACK Win32FrontEnd::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<Win32FrontEnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Null for the messages sent while CreateWindowExW runs, before the constructor has stored
    // `this`.
    if (self == nullptr)
        return ::DefWindowProcW(window, message, w, l);
    switch (message) {
        case kPosted:
            self->RunPosted();
            return 0;
        case kBox:
            self->BoxDue();
            return 0;
        // Windows timers repeat; this one is stopped before Wake, so that a WakeAt made from
        // within Wake keeps its new timer.
        case WM_TIMER:
            if (w != kWakeTimer)
                break;
            ::KillTimer(window, kWakeTimer);
            if (self->driver_ != nullptr)
                self->driver_->Wake();
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, w, l);
}

}  // namespace zv::app
