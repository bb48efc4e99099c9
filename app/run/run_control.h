#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/run/cycle_listener.h"
#include "app/run/metrics_file.h"

namespace zv {
class ServiceNotifier;
}

namespace zv::app {

// Follows the cycles for the command line: --verbose writes a line after each, --cycles ends
// the program after the N-th, failed ones included, --metrics-file is written after each; the
// service manager hears the state whenever it changes.
class RunControl : public CycleListener {
  public:
    // `stop` ends the program once --cycles ran out.
    RunControl(std::string title, ServiceNotifier& notifier, std::optional<int> cycles,
               bool verbose, std::function<void()> stop);

    void CycleEnded(const CycleEnd& end) override;
    void StateChanged(const SyncState& state) override;
    void StandbyBegan(const std::string& holder) override;

    // Writes the metrics file now and after every cycle from here on.
    void WriteMetrics(std::unique_ptr<MetricsFile> metrics);

    // Once the program ends: 3 when --cycles ran out and an error had been shown, else 0.
    int ExitCode(int errorsShown) const;

  private:
    std::string title_;
    ServiceNotifier& notifier_;
    std::optional<int> cycles_;
    bool verbose_;
    std::function<void()> stop_;
    int ended_ = 0;
    bool ranOut_ = false;
    std::unique_ptr<MetricsFile> metrics_;
    SyncState state_;  // as the last change left it
    std::string status_;
};

// "cycle 3: 12 pending lines, 4 headers; added 2 articles, 1 orders, 12 order lines; ...; 35 ms";
// "cycle 4: failed; next attempt in 20000 ms";
// "cycle 5: 12 pending lines; standby, connection 42 holds the production database";
// "cycle 6: rolled back by a conflict with another transaction on db2:3306; next attempt in
// 10000 ms".
std::string CycleLine(int number, const CycleEnd& end);

// Said once on standard error when the program starts to stand by.
std::string StandbyNotice(const std::string& holder);

}  // namespace zv::app
