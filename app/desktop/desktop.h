#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "app/desktop/main_window.h"
#include "app/run/run_control.h"
#include "app/run/schedule.h"
#include "app/run/sync_driver.h"
#include "app/run/synchroniser.h"
#include "app/run/worker.h"
#include "platform/service_notifier.h"

namespace zv {
class CodePage;
class TerminationSignals;
}  // namespace zv

namespace zv::app {

struct Options;

// The window, the schedule and the worker, on Qt's event loop. The cycles run on the worker;
// what they come to arrives here as queued calls, between the window's own events.
class Desktop {
  public:
    // Shows an error and returns once it is dismissed.
    using Box = std::function<void(const std::string& title, const std::string& text)>;

    // `box` is the modal error box unless another is given.
    Desktop(const Options& options, const CodePage& ansi, std::string title, Box box = {});
    // Runs until the window closes or a stop request ends the program; the exit status.
    int Exec(TerminationSignals& stopSignals);

    MainWindow& Window() { return window_; }
    const SyncState& State() const { return schedule_.State(); }
    bool CycleRunning() const { return driver_.Busy(); }
    void Listen(CycleListener& listener) { schedule_.Listen(listener); }
    // As the window's close button does.
    void RequestClose() { Close(false); }

  private:
    void Post(std::function<void()> f);
    void Rearm();
    void ShowError(const std::string& text);
    // A close or stop request: at once when no cycle runs, else when it returns. A stop signal
    // waits only so long for it.
    void Close(bool signalled);
    void Quit();

    std::string title_;
    Box box_;
    ServiceNotifier notifier_;
    QObject context_;  // the queued calls' receiver, on the window's thread
    RunControl control_;
    MainWindow window_;
    Schedule schedule_;
    Synchroniser synchroniser_;
    // After what its jobs use, so that it is joined before they go.
    Worker worker_;
    SyncDriver driver_;
    Heartbeat heartbeat_;
    QTimer tick_;
    QTimer beat_;
    QTimer grace_;
    bool configured_ = false;
    bool closing_ = false;
    bool boxOpen_ = false;
};

}  // namespace zv::app
