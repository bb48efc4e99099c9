#include "app/synchroniser.h"

#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "app/error_box.h"
#include "app/error_text.h"
#include "app/main_window.h"
#include "config/config_file.h"
#include "config/credentials.h"
#include "config/file_access.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/executable.h"
#include "platform/process_identity.h"
#include "platform/service_notifier.h"

namespace zv::app {

namespace {

// A lease on a cluster lasts three intervals, so that a cycle or two that fail do not hand
// the production database to another synchroniser; a second at the least.
int LeaseSeconds(int intervalMs) {
    return std::max(1, (3 * intervalMs + 999) / 1000);
}

}  // namespace

Synchroniser::Synchroniser(Application& application, const CodePage& ansi, Settings settings,
                           CycleListener* listener)
    : application_(application),
      ansi_(ansi),
      settings_(std::move(settings)),
      listener_(listener),
      backoff_(settings_.interval),
      timer_(application_, settings_.interval, true, [this] { RunCycle(); }),
      erp_(settings_.erpDriver),
      production_(
          settings_.mysqlLibrary.empty() ? DefaultLibraryLocation() : settings_.mysqlLibrary,
          settings_.mysqlPort),
      lock_(production_, "zovudevoziz." + std::string(ProductionConnection::kDatabase),
            ProcessIdentity(), LeaseSeconds(settings_.interval)),
      cycle_(erp_, production_, lock_, ansi_) {
    QObject::connect(&timer_, &Timer::TickHandled, &timer_, [this] {
        if (listener_)
            listener_->CycleEnded(lastCycle_, timer_.Interval());
    });
    production_.Tls({settings_.mysqlTls, settings_.mysqlCa});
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
    WriteErrorRecord(application_.Title(), QString::fromStdString("warning: " + text));
}

void Synchroniser::RunCycle() {
    lastCycle_.reset();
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
        conflicts_ = 0;
        Failed(QString::fromUtf8(e.what()));
        throw;
    } catch (const std::exception& e) {
        conflicts_ = 0;
        Failed(QString::fromUtf8(e.what()));
        throw;
    } catch (...) {
        conflicts_ = 0;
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
    if (!standby) {
        state_.last =
            SyncState::LastCycle{QDateTime::currentDateTime(), report.lines, report.headers,
                                 report.articles + report.orders + report.orderLines,
                                 QString::fromStdString(report.node)};
    }
    state_.phase = standby ? SyncState::Phase::Standby : SyncState::Phase::Waiting;
    state_.error.clear();
    Publish();
}

void Synchroniser::Conflicted() {
    CycleReport report;
    report.conflict = true;
    report.node = production_.Node();
    lastCycle_ = report;
    // The pause of a cycle that went well: the back-off is for failures.
    Retry(settings_.interval);
    state_.phase = SyncState::Phase::Waiting;
    Publish();
}

void Synchroniser::Failed(const QString& message) {
    Retry(backoff_.Failed());
    state_.phase = SyncState::Phase::Retrying;
    state_.error = ErrorBoxText(message);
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
    const std::string path = settings_.configFile.empty()
                                 ? ConfigFileBeside(ExecutablePath()).string()
                                 : settings_.configFile;
    // Read completely and closed before any connection is touched.
    const ConfigLines lines = ReadConfigFile(path);
    if (!lines[kConfigPassword].empty()) {
        if (const auto mode = ReadableByOthers(path)) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", *mode);
            Warn(path + " holds a password and every user may read it (mode " + octal +
                 "); make it 0600 or 0640");
        }
    }
    auto text = [this](const std::string& line) { return Utf8FromUtf16(ansi_.ToUtf16(line)); };
    // Credentials from the service manager are UTF-8, as the files systemd-creds makes.
    const Credentials credentials = Credentials::FromEnvironment();
    const std::optional<std::string> password = credentials.Read(Credentials::kPassword);
    const std::optional<std::string> erpConnection = credentials.Read(Credentials::kErpConnection);

    // Every setting is in place before anything opens: a connection that fails here is opened
    // by the first cycle that needs it, with these settings, once its server answers. The
    // fourth line is read and used by nothing.
    production_.Connected(false);
    production_.HostName(text(lines[kConfigHost]));
    production_.User(text(lines[kConfigUser]));
    production_.Password(password ? *password : text(lines[kConfigPassword]));
    erp_.Connected(false);
    erp_.ConnectionString(erpConnection ? *erpConnection : text(lines[kConfigErpConnection]));

    production_.Connected(true);
    erp_.Connected(true);
}

}  // namespace zv::app
