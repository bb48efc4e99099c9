/*
 * Orders the error box and the main window by a few flags. ShowError logs the text, keeps it in
 * unshown_ and asks the loop for BoxDue, which opens the box and afterwards shows the window if
 * Configured has been called meanwhile. Show stores the state even before that, so the window's
 * first drawing is already current.
 */
#include "app/view/windowed_front_end.h"

#include <utility>

namespace zv::app {

WindowView WindowedFrontEnd::View() const {
    return ViewOf(state_, WallClock::now());
}

void WindowedFrontEnd::Show(const SyncState& state) {
    state_ = state;
    if (windowShown_)
        Draw(View());
}

void WindowedFrontEnd::ShowError(const std::string& text) {
    log_.Error(text);
    if (boxOpen_ || ended_)
        return;
    boxOpen_ = true;
    unshown_ = text;
    PostBox();
}

void WindowedFrontEnd::BoxDue() {
    if (!unshown_ || ended_)
        return;
    // Emptied before the box opens: its loop goes on delivering calls, and a second BoxDue must
    // find nothing to show.
    const std::string text = *std::exchange(unshown_, std::nullopt);
    RunBox(text, windowShown_);
    boxOpen_ = false;
    // End may have been called while the box was open; the window must not appear after that.
    if (configured_ && !ended_)
        ShowWindowOnce();
}

void WindowedFrontEnd::Configured() {
    configured_ = true;
    if (!boxOpen_)
        ShowWindowOnce();
}

void WindowedFrontEnd::ShowWindowOnce() {
    if (std::exchange(windowShown_, true))
        return;
    ShowWindow(View());
}

void WindowedFrontEnd::End(ExitStatus status) {
    ended_ = true;
    Quit(Code(status));
}

void WindowedFrontEnd::Abandon(ExitStatus status) {
    // Every error is in the log already; a box now would wait for a person who may not come.
    LeaveWaitingCycle(log_, status);
}

}  // namespace zv::app
