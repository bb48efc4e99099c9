#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "app/desktop/main_window.h"
#include "app/run/cycle_reporter.h"
#include "app/run/driver.h"
#include "app/run/front_end.h"
#include "app/run/notifier_status.h"
#include "app/run/synchroniser.h"

namespace zv {
class CodePage;
class TerminationSignals;
}  // namespace zv

namespace zv::app {

struct Options;

// The window on Qt's event loop: it shows what the driver says and wakes it when asked; the
// cycles run on the driver's worker, and what they come to arrives here as queued calls,
// between the window's own events.
class Desktop : public FrontEnd {
  public:
    // Shows an error and returns once it is dismissed; `owner` is none before the window shows.
    using Box =
        std::function<void(const std::string& title, const std::string& text, QWidget* owner)>;

    // Starts the driver: the configuration step runs on its worker. `box` is the modal error
    // box unless another is given.
    Desktop(const Options& options, const CodePage& ansi, std::string title, Box box = {});
    ~Desktop() override;
    // Runs until the window closes or a stop request ends the program; the exit status.
    int Exec(TerminationSignals& stopSignals);

    MainWindow& Window() { return window_; }
    const SyncState& State() const { return driver_.State(); }
    bool CycleRunning() const { return driver_.InFlight(); }
    void Listen(CycleListener& listener) { driver_.Listen(listener); }
    // As the window's close button does.
    void RequestClose() { driver_.Stop(StopBy::Close); }

    void Post(std::function<void()> f) override;
    void WakeAt(Clock::time_point at) override;
    void Show(const SyncState& state) override { window_.ShowState(state); }
    void ShowError(const std::string& text) override;
    void Configured() override;
    void End(int status) override;
    void Abandon(int status) override;

  private:
    void OpenBox(const std::string& text);

    std::string title_;
    Box box_;
    ShowCommand show_;
    QObject context_;  // the queued calls' receiver, on the window's thread
    CycleReporter control_;
    MainWindow window_;
    QTimer wake_;
    // The window's thread only.
    bool boxOpen_ = false;
    bool showAfterBox_ = false;           // the window waits for the box of the configuration step
    std::optional<std::string> unshown_;  // an error whose box has not opened yet
    std::optional<int> status_;
    NotifierStatus service_;
    Synchroniser synchroniser_;
    // Last: its worker is joined before anything its jobs use goes.
    Driver driver_;
};

}  // namespace zv::app
