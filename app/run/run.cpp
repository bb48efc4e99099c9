/*
 * Puts the parts of a run together on the stack, starts the driver and hands control to the front
 * end's loop, whose result becomes the exit status. The parts live until that loop returns.
 */
#include "app/run/run.h"

#include <memory>

#include "app/run/cycle_reporter.h"
#include "app/run/driver.h"
#include "app/run/notifier_status.h"
#include "app/run/record_log.h"
#include "app/run/synchroniser.h"
#include "app/setup/options.h"
#include "app/setup/site_config.h"

namespace zv::app {

int RunSynchroniser(const Options& options, const RecordLog& log, CycleRunner& runner,
                    FrontEndLoop& front) {
    CycleReporter control(log.Title(), options.verbose);
    if (!options.metricsFile.empty()) {
        // The callback holds `log` by reference, so `log` must outlive `control`.
        control.WriteMetrics(
            std::make_unique<MetricsFile>(options.metricsFile, ConfigPath(options.settings),
                                          [&log](const std::string& text) { log.Warning(text); }));
    }
    NotifierStatus service;
    // After what it drives: its worker is joined first.
    Driver driver(runner, front, service, RulesFor(options.settings, options.cycles));
    // Joined before Start, so that `control` is listening when the first job begins.
    driver.Listen(control);
    driver.Start();
    return front.Exec(driver);
}

}  // namespace zv::app
