#pragma once

#include <optional>
#include <string>

#include "app/run/record_log.h"
#include "app/run/run.h"
#include "app/view/window_view.h"

namespace zv::app {

// What a window shows and when, decided once for every toolkit: one error box at a time, and
// errors that come while it is up go to the window only; the window once the configuration
// step has ended, after the box of an error that came before; the state whenever it changes.
// Every error also goes to the log, so that a program that has to leave a cycle behind ends
// at once, waiting for no click, and its last words stay. A toolkit only draws and loops.
// Everything here runs on the window's thread.
class WindowedFrontEnd : public FrontEndLoop {
  public:
    explicit WindowedFrontEnd(const RecordLog& log) : log_(log) {}

    void Show(const SyncState& state) final;
    void ShowError(const std::string& text) final;
    void Configured() final;
    void End(ExitStatus status) final;
    [[noreturn]] void Abandon(ExitStatus status) final;

  protected:
    // The toolkit's part. Has the loop call BoxDue soon: the driver is not held up meanwhile.
    virtual void PostBox() = 0;
    // The modal error box; returns once it is dismissed. The window's own loop goes on
    // meanwhile, cycles included. Before the window shows, the box has no owner.
    virtual void RunBox(const std::string& text, bool windowShown) = 0;
    // Shows the window for the first time, drawing `view`.
    virtual void ShowWindow(const WindowView& view) = 0;
    // Draws `view` in the shown window.
    virtual void Draw(const WindowView& view) = 0;
    // Leaves the loop, an open box's included, the program ending with `status`.
    virtual void Quit(int status) = 0;

    // Called by the loop once PostBox asked for it.
    void BoxDue();
    const RecordLog& Log() const { return log_; }

  private:
    WindowView View() const;
    void ShowWindowOnce();

    const RecordLog& log_;
    SyncState state_;
    std::optional<std::string> unshown_;  // the error whose box is posted, not yet open
    bool boxOpen_ = false;                // posted or open
    bool configured_ = false;             // the window is due once no box stands before it
    bool windowShown_ = false;
    bool ended_ = false;
};

}  // namespace zv::app
