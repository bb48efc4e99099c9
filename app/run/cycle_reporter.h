#pragma once

#include <memory>
#include <string>

#include "app/run/cycle_listener.h"
#include "app/run/metrics_file.h"

namespace zv::app {

// Follows the cycles for the command line: --verbose writes a line after each, --metrics-file
// is written after each.
class CycleReporter : public CycleListener {
  public:
    CycleReporter(std::string title, bool verbose);

    void CycleEnded(const CycleEnd& end) override;
    void StateChanged(const SyncState& state) override;
    void StandbyBegan(const std::string& holder) override;

    // Writes the metrics file now and after every cycle from here on.
    void WriteMetrics(std::unique_ptr<MetricsFile> metrics);

  private:
    std::string title_;
    bool verbose_;
    int ended_ = 0;
    std::unique_ptr<MetricsFile> metrics_;
    SyncState state_;  // as the last change left it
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
