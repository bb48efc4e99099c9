#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/view/windowed_front_end.h"
#include "app/win32/form.h"
#include "platform/mutex.h"

namespace zv::app {

// Windows' own window: Form1, the error box and the message loop, which wakes the driver and
// draws what it says. Posted work and the driver's timer arrive at a message-only window, so
// they go on while a box runs its own loop.
class Win32FrontEnd : public WindowedFrontEnd {
  public:
    // `showCommand` is the one Form1 is first shown with.
    Win32FrontEnd(const RecordLog& log, int showCommand);
    ~Win32FrontEnd() override;
    Win32FrontEnd(const Win32FrontEnd&) = delete;
    Win32FrontEnd& operator=(const Win32FrontEnd&) = delete;

    int Exec(Driver& driver) override;
    void Post(std::function<void()> f) override;
    void WakeAt(Clock::time_point at) override;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void RunPosted();
    void PostBox() override;
    void RunBox(const std::string& text, bool windowShown) override;
    void ShowWindow(const WindowView& view) override;
    void Draw(const WindowView& view) override { form_->ShowView(view); }
    void Quit(int status) override;

    int showCommand_;
    Driver* driver_ = nullptr;
    HWND mail_ = nullptr;
    Mutex mutex_;
    std::deque<std::function<void()>> posted_ ZV_GUARDED_BY(mutex_);  // Post comes from the worker
    std::unique_ptr<Form> form_;
};

}  // namespace zv::app
