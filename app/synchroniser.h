#pragma once

#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <string>

#include "app/backoff.h"
#include "app/cycle_listener.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/site_links.h"
#include "app/sync_state.h"
#include "app/timer.h"
#include "db/erp/erp_connection.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"
#include "sync/cycle.h"

namespace zv {
class CodePage;
}

namespace zv::app {

class Application;
class MainWindow;

// The program's top object: it owns both connections, the lock, the cycle and the timer that
// schedules it, and the window when there is a display. It runs a cycle at every tick and shows
// what came of it; the cycle itself knows nothing of timers or windows.
class Synchroniser {
  public:
    // Builds everything with both connections still closed, then reads config.ini and opens
    // them (Configure); an error that escapes that is shown in the error box and construction
    // goes on.
    Synchroniser(Application& application, const CodePage& ansi, Settings settings,
                 CycleListener* listener = nullptr);
    ~Synchroniser();
    Synchroniser(const Synchroniser&) = delete;
    Synchroniser& operator=(const Synchroniser&) = delete;

    // Reads config.ini and opens both connections.
    void Configure();

    Timer& CycleTimer() { return timer_; }
    ErpConnection& Erp() { return links_.erp; }
    ProductionConnection& Production() { return links_.production; }

    // nullptr without a display.
    MainWindow* Window() const { return window_.get(); }
    void Show(ShowCommand command);

  private:
    // The timer runs the cycle through here: the pause after it depends on how it ended.
    void RunCycle();
    void Warn(const std::string& text) const;
    void Failed(const QString& message);
    void Conflicted();
    void Retry(int delay);
    // Tells the window and the listener.
    void Publish();

    // Declared first: everything else is built from them.
    Application& application_;
    const CodePage& ansi_;
    Settings settings_;
    CycleListener* listener_;
    std::optional<CycleReport> lastCycle_;
    Backoff backoff_;

    Timer timer_;
    SiteLinks links_;
    Cycle cycle_;

    SyncState state_;
    bool standby_ = false;
    int conflicts_ = 0;         // cycles in a row that a cluster rolled back
    QElapsedTimer cycleClock_;  // since the running cycle started

    std::unique_ptr<MainWindow> window_;
};

}  // namespace zv::app
