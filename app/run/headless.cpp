#include "app/run/headless.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/run/mailbox.h"
#include "app/run/run_control.h"
#include "app/run/schedule.h"
#include "app/run/sync_driver.h"
#include "app/run/synchroniser.h"
#include "app/run/worker.h"
#include "app/setup/error_text.h"
#include "app/setup/options.h"
#include "app/setup/site_config.h"
#include "platform/process_end.h"
#include "platform/service_notifier.h"
#include "platform/termination.h"

namespace zv::app {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a stop signal is looked for while nothing else happens.
constexpr milliseconds kSignalPoll{100};

}  // namespace

int RunHeadless(const Options& options, const CodePage& ansi, const std::string& title,
                TerminationSignals& stopSignals) {
    ServiceNotifier notifier;
    bool stopping = false;
    RunControl control(title, notifier, options.cycles, options.verbose,
                       [&stopping] { stopping = true; });
    const auto warn = [&title](const std::string& text) { WriteWarning(title, text); };
    if (!options.metricsFile.empty()) {
        control.WriteMetrics(
            std::make_unique<MetricsFile>(options.metricsFile, ConfigPath(options.settings), warn));
    }
    Settings settings = options.settings;
    settings.window = false;
    Schedule schedule(settings.interval,
                      [&title](const std::string& text) { WriteErrorRecord(title, text); });
    schedule.Listen(control);
    Synchroniser synchroniser(settings, ansi, warn);
    Mailbox mailbox;
    // Declared after what its jobs use, so that it is joined before they go.
    Worker worker;
    SyncDriver driver(synchroniser, schedule, worker,
                      [&mailbox](std::function<void()> f) { mailbox.Post(std::move(f)); });
    Heartbeat heartbeat(notifier, worker);

    bool configured = false;
    bool ready = false;
    driver.Configure([&configured] { configured = true; });
    Clock::time_point nextBeat = Clock::now();
    for (;;) {
        if (stopSignals.Drain())
            stopping = true;
        if (stopping)
            break;
        const Clock::time_point now = Clock::now();
        if (configured && !ready) {
            // The service manager hears from the first cycle on, after this.
            notifier.Ready();
            ready = true;
        }
        if (configured && now >= schedule.Due())
            driver.StartCycle();
        if (heartbeat.Period().count() > 0 && now >= nextBeat) {
            heartbeat.Beat();
            nextBeat = now + heartbeat.Period();
        }
        Clock::time_point until = now + kSignalPoll;
        if (configured && !driver.Busy())
            until = std::min(until, schedule.Due());
        if (heartbeat.Period().count() > 0)
            until = std::min(until, nextBeat);
        mailbox.RunUntil(until);
    }

    notifier.Stopping();
    if (driver.Busy())
        schedule.Closing();
    // The running cycle may still end well within the grace; what it came to is heard as ever.
    const Clock::time_point grace = Clock::now() + milliseconds(kStopGraceMs);
    while (driver.Busy() && Clock::now() < grace)
        mailbox.RunUntil(std::min(grace, Clock::now() + milliseconds(20)));
    mailbox.RunUntil(Clock::now());
    const int status = control.ExitCode(schedule.ErrorsShown());
    if (driver.Busy())
        LeaveWaitingCycle(title, status);
    return status;
}

void LeaveWaitingCycle(const std::string& title, int status) {
    WriteWarning(title,
                 "stopped while a server had not yet answered; what the running cycle wrote is "
                 "rolled back");
    std::fflush(nullptr);
    // The worker waits in a call that no thread can cut short; its connections close with the
    // process, and the server rolls their transaction back.
    EndProcessNow(status);
}

}  // namespace zv::app
