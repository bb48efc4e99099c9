#pragma once

#include <QString>
#include <optional>

#include "app/cycle_listener.h"

namespace zv::app {

class Application;

// Follows the cycles for the command line: --verbose writes a line after each, --cycles ends
// the program after the N-th or after one that left the timer off; the service manager hears
// the status after each.
class RunControl : public CycleListener {
  public:
    RunControl(Application& application, std::optional<int> cycles, bool verbose);

    void CycleEnded(const std::optional<CycleSummary>& summary, bool timerEnabled) override;

    // Once the event loop has ended: 3 when --cycles ran out and an error had been shown, else 0.
    int ExitCode() const;

  private:
    Application& application_;
    std::optional<int> cycles_;
    bool verbose_;
    int ended_ = 0;
    bool ranOut_ = false;
};

// "cycle 3: 12 pending lines, 4 headers; added 2 articles, 1 orders, 12 order lines; 35 ms";
// "cycle 4: failed"; "; timer off" follows when the cycle left the timer off.
QString CycleLine(int number, const std::optional<CycleSummary>& summary, bool timerEnabled);

}  // namespace zv::app
