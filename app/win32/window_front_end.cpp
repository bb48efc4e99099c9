/*
 * Decides when the main window and the error box appear, and runs the message loop both depend on.
 * ShowError keeps the text and posts kBox, and OpenBox shows it from the loop. ShowForm waits
 * until Configured has come and no box is due or open, then draws the last state that Show kept.
 * Only `posted_` has a lock: the other members are used without one, so calls other than Post
 * belong on the thread that runs Exec.
 */
#include "app/win32/window_front_end.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/run/driver.h"
#include "app/run/headless.h"
#include "app/view/window_view.h"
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

WindowFrontEnd::WindowFrontEnd(std::string title, int showCommand)
    : title_(std::move(title)), showCommand_(showCommand) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &Procedure;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.lpszClassName = kClass;
    if (::RegisterClassExW(&type) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Error("Cannot register the window class: " + SystemMessage(::GetLastError()));
    mail_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                              nullptr);
    if (mail_ == nullptr)
        throw Error("Cannot create the window: " + SystemMessage(::GetLastError()));
    ::SetWindowLongPtrW(mail_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WindowFrontEnd::~WindowFrontEnd() {
    form_.reset();
    ::DestroyWindow(mail_);
}

int WindowFrontEnd::Exec() {
    MSG message;
    int status = 0;
    for (;;) {
        // The result has three cases: 0 for the quit message, whose wParam is the status given to
        // End, -1 for a failure, and anything else for a message to dispatch.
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
    return status;
}

void WindowFrontEnd::Post(std::function<void()> f) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(f));
    }
    ::PostMessageW(mail_, kPosted, 0, 0);
}

void WindowFrontEnd::RunPosted() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the queue in one step and keeps the order of posting. The functions run
        // after the lock is released, as one that calls Post would otherwise lock `mutex_` twice.
        ready.swap(posted_);
    }
    for (const auto& f : ready)
        f();
}

void WindowFrontEnd::WakeAt(Clock::time_point at) {
    // A time past by 5 ms gives -5, raised to 1. A wait beyond 0x7fffffff ms, about 24.8 days, is
    // cut to that, so the driver then wakes early.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
    ::SetTimer(mail_, kWakeTimer, static_cast<UINT>(std::clamp<long long>(wait, 1, 0x7fffffff)),
               nullptr);
}

void WindowFrontEnd::Show(const SyncState& state) {
    state_ = state;
    if (form_)
        form_->ShowView(ViewOf(state, WallClock::now()));
}

// Shown from the loop, so that the driver goes on while the box is open; an error that comes
// meanwhile is in the window only.
void WindowFrontEnd::ShowError(const std::string& text) {
    if (boxOpen_ || ended_)
        return;
    boxOpen_ = true;
    unshown_ = text;
    ::PostMessageW(mail_, kBox, 0, 0);
}

void WindowFrontEnd::OpenBox() {
    if (!unshown_)
        return;
    // Emptied before the box opens: the box runs a loop of its own, and an Abandon that comes
    // meanwhile must not show the same text twice.
    const std::string text = *std::exchange(unshown_, std::nullopt);
    ShowErrorBox(form_ ? form_->Handle() : nullptr, title_, text);
    boxOpen_ = false;
    // Configured may have come while the box was open and left the window to this call. If it has
    // not come yet, it will open the window itself; after End none is opened.
    if (configured_ && !form_ && !ended_)
        ShowForm();
}

void WindowFrontEnd::Configured() {
    configured_ = true;
    // After the box of the configuration step's error, when one came.
    if (!boxOpen_)
        ShowForm();
}

void WindowFrontEnd::ShowForm() {
    form_ = std::make_unique<Form>([this] {
        if (driver_ != nullptr)
            driver_->Stop(StopBy::Close);
    });
    if (state_)
        form_->ShowView(ViewOf(*state_, WallClock::now()));
    form_->Show(showCommand_);
}

void WindowFrontEnd::End(int status) {
    // Set before the quit message: when that message closes an open box, OpenBox goes on and must
    // find the end marked, so that it opens no window.
    ended_ = true;
    ::KillTimer(mail_, kWakeTimer);
    // Ends an open box's loop too.
    ::PostQuitMessage(status);
}

void WindowFrontEnd::Abandon(int status) {
    // The error that came last is seen before the program goes.
    if (unshown_)
        ShowErrorBox(form_ ? form_->Handle() : nullptr, title_, *unshown_);
    LeaveWaitingCycle(title_, status);
}

LRESULT CALLBACK WindowFrontEnd::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<WindowFrontEnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return ::DefWindowProcW(window, message, w, l);
    switch (message) {
        case kPosted:
            self->RunPosted();
            return 0;
        case kBox:
            self->OpenBox();
            return 0;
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
