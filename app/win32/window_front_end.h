#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/run/front_end.h"
#include "app/win32/form.h"

namespace zv::app {

class Driver;

// Windows' own front end: Form1, the error box and the message loop, which wakes the driver
// and shows what it says. Posted work and the driver's timer arrive at a message-only window,
// so they go on while a box runs its own loop.
class WindowFrontEnd : public FrontEnd {
  public:
    // `title` captions the error box; `showCommand` is the one the program was started with.
    WindowFrontEnd(std::string title, int showCommand);
    ~WindowFrontEnd() override;
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    // The driver this front end wakes and asks to stop; before Exec.
    void Attach(Driver& driver) { driver_ = &driver; }
    // Runs the message loop until End; its status.
    int Exec();
    // Form1, once shown.
    const Form* Window() const { return form_.get(); }

    void Post(std::function<void()> f) override;
    void WakeAt(Clock::time_point at) override;
    void Show(const SyncState& state) override;
    void ShowError(const std::string& text) override;
    void Configured() override;
    void End(int status) override;
    void Abandon(int status) override;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void RunPosted();
    void OpenBox();
    void ShowForm();

    std::string title_;
    int showCommand_;
    Driver* driver_ = nullptr;
    HWND mail_ = nullptr;

    std::mutex mutex_;  // guards posted_: Post comes from the worker
    std::deque<std::function<void()>> posted_;

    std::unique_ptr<Form> form_;
    std::optional<SyncState> state_;      // the last shown, for a window not yet there
    std::optional<std::string> unshown_;  // an error whose box is posted, not yet open
    bool boxOpen_ = false;                // posted or open
    bool configured_ = false;             // Form1 is due once no box stands before it
    bool ended_ = false;
};

}  // namespace zv::app
