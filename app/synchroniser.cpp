#include "app/synchroniser.h"

#include <algorithm>

#include "app/application.h"
#include "app/error_box.h"
#include "app/error_text.h"
#include "app/main_window.h"
#include "app/site_config.h"
#include "platform/code_page.h"
#include "platform/service_notifier.h"

namespace zv::app {

Synchroniser::Synchroniser(Application& application, const CodePage& ansi, Settings settings,
                           CycleListener* listener)
    : application_(application),
      ansi_(ansi),
      settings_(std::move(settings)),
      listener_(listener),
      backoff_(settings_.interval),
      timer_(application_, settings_.interval, true, [this] { RunCycle(); }),
      links_(settings_),
      cycle_(links_.erp, links_.production, links_.lock, ansi_) {
    QObject::connect(&timer_, &Timer::TickHandled, &timer_, [this] {
        if (listener_)
            listener_->CycleEnded(lastCycle_, timer_.Interval());
    });
    if (settings_.window)
        window_ = std::make_unique<MainWindow>(application_);
    application_.Handle([this] { Configure(); });
    state_.next = QDateTime::currentDateTime().addMSecs(std::max(0, timer_.Remaining()));
    // The service manager hears from the first cycle on, after the ready message.
    if (window_)
        window_->ShowState(state_);
}

Synchroniser::~Synchroniser() = default;

void Synchroniser::Show(ShowCommand command) {
    if (window_)
        window_->Show(command);
}

// A note on standard error that stops nothing, in the error record's one-line form.
void Synchroniser::Warn(const std::string& text) const {
    WriteWarning(application_.Title(), text);
}

void Synchroniser::RunCycle() {
    lastCycle_.reset();
    cycleClock_.start();
    state_.phase = SyncState::Phase::Running;
    state_.next = QDateTime();
    Publish();
    const Cycle::Pace pace{
        // From here the cycle writes; the timer stays off until it ends.
        [this] { timer_.Enabled(false); },
        // Long copies keep telling a service manager that the program is alive.
        [this] { application_.Notifier().Watchdog(); },
    };
    CycleReport report;
    // Reported as ever by the caller; the next attempt comes after a growing pause, and starts
    // afresh (a cycle rebuilds what an earlier one left half done).
    try {
        report = cycle_.Run(pace);
    } catch (const Error& e) {
        // A cluster that rolled the cycle back for another transaction is no failure: the next
        // tick tries again. Only a conflict that comes again is shown and slows the cycles.
        if (e.kind() == Error::Kind::Conflict && conflicts_++ == 0) {
            Conflicted();
            return;
        }
        Failed(QString::fromUtf8(e.what()));
        throw;
    } catch (const std::exception& e) {
        Failed(QString::fromUtf8(e.what()));
        throw;
    } catch (...) {
        Failed(QStringLiteral("Unknown exception"));
        throw;
    }
    conflicts_ = 0;
    lastCycle_ = report;
    Retry(backoff_.Succeeded());

    // A cycle that found nothing to write did not ask for the lock: a standby stays one.
    const bool standby = report.standby || (report.lines <= 0 && standby_);
    if (report.standby && !standby_ && listener_)
        listener_->StandbyBegan(report.holder);
    standby_ = standby;
    if (report.standby)
        state_.holder = QString::fromStdString(report.holder);
    const QDateTime now = QDateTime::currentDateTime();
    if (!standby) {
        state_.last = SyncState::LastCycle{now, report};
    }
    state_.history.Add(now, report.duration, RowsWritten(report),
                       standby ? CycleHistory::Outcome::Standby : CycleHistory::Outcome::Done);
    state_.phase = standby ? SyncState::Phase::Standby : SyncState::Phase::Waiting;
    state_.error.clear();
    Publish();
}

void Synchroniser::Conflicted() {
    CycleReport report;
    report.conflict = true;
    report.node = links_.production.Node();
    lastCycle_ = report;
    // The pause of a cycle that went well: the back-off is for failures.
    Retry(settings_.interval);
    state_.phase = SyncState::Phase::Waiting;
    Publish();
}

void Synchroniser::Failed(const QString& message) {
    conflicts_ = 0;
    Retry(backoff_.Failed());
    state_.phase = SyncState::Phase::Retrying;
    state_.error = ErrorBoxText(message);
    state_.errorAt = QDateTime::currentDateTime();
    state_.history.Add(state_.errorAt, std::chrono::milliseconds(cycleClock_.elapsed()), 0,
                       CycleHistory::Outcome::Failed);
    Publish();
}

void Synchroniser::Retry(int delay) {
    // Changing the interval restarts the count; the same one keeps the rhythm of the ticks.
    timer_.Interval(delay);
    timer_.Enabled(true);
    const int remaining = timer_.Remaining();
    state_.next = QDateTime::currentDateTime().addMSecs(remaining >= 0 ? remaining : delay);
}

void Synchroniser::Publish() {
    if (window_)
        window_->ShowState(state_);
    if (listener_)
        listener_->StateChanged(state_);
}

void Synchroniser::Configure() {
    ConfigureConnections(settings_, ansi_, links_.production, links_.erp,
                         [this](const std::string& text) { Warn(text); });
    links_.production.Connected(true);
    links_.erp.Connected(true);
}

}  // namespace zv::app
