#include "app/desktop/desktop.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <memory>

#include "app/desktop/error_box.h"
#include "app/run/headless.h"
#include "app/setup/error_text.h"
#include "app/setup/options.h"
#include "app/setup/site_config.h"
#include "platform/termination.h"

namespace zv::app {

Desktop::Desktop(const Options& options, const CodePage& ansi, std::string title, Box box)
    : title_(std::move(title)),
      box_(box ? std::move(box)
               : [](const std::string& caption, const std::string& text, QWidget* owner) {
                     ExecErrorMessageBox(QString::fromStdString(caption),
                                         QString::fromStdString(text), owner);
                 }),
      show_(options.show),
      control_(title_, options.verbose),
      window_([this] { driver_.Stop(StopBy::Close); }),
      synchroniser_(options.settings, ansi,
                    [this](const std::string& text) { WriteWarning(title_, text); }),
      driver_(synchroniser_, *this, service_, RulesFor(options.settings, options.cycles)) {
    if (!options.metricsFile.empty()) {
        control_.WriteMetrics(std::make_unique<MetricsFile>(
            options.metricsFile, ConfigPath(options.settings),
            [this](const std::string& text) { WriteWarning(title_, text); }));
    }
    driver_.Listen(control_);
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake_, &QTimer::timeout, &context_, [this] { driver_.Wake(); });
    window_.ShowState(driver_.State());
    driver_.Start();
}

Desktop::~Desktop() {
    // Queued calls still waiting would reach a driver that is gone.
    QCoreApplication::removePostedEvents(&context_);
}

void Desktop::Post(std::function<void()> f) {
    QMetaObject::invokeMethod(&context_, std::move(f), Qt::QueuedConnection);
}

void Desktop::WakeAt(Clock::time_point at) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
    wake_.start(static_cast<int>(std::clamp<long long>(wait.count(), 0, 24LL * 3600 * 1000)));
}

// A box never stops the cycles: they go on while it is up, and an error that comes meanwhile
// is shown in the window only.
void Desktop::ShowError(const std::string& text) {
    if (boxOpen_)
        return;
    boxOpen_ = true;
    unshown_ = text;
    QMetaObject::invokeMethod(
        &context_, [this, text] { OpenBox(text); }, Qt::QueuedConnection);
}

void Desktop::OpenBox(const std::string& text) {
    unshown_.reset();
    // Before the window shows, the box has no owner; it is modal to the application all the same.
    box_(title_, text, window_.isVisible() ? &window_ : nullptr);
    boxOpen_ = false;
    if (std::exchange(showAfterBox_, false))
        window_.Show(show_);
}

// The window shows once the configuration step has ended, after the box of its error.
void Desktop::Configured() {
    if (boxOpen_) {
        showAfterBox_ = true;
        return;
    }
    window_.Show(show_);
}

void Desktop::End(int status) {
    status_ = status;
    // exit(), not quit(): it ends every nested loop too, an open error box's included.
    QCoreApplication::exit(0);
}

void Desktop::Abandon(int status) {
    if (unshown_)
        box_(title_, *unshown_, window_.isVisible() ? &window_ : nullptr);
    LeaveWaitingCycle(title_, status);
}

int Desktop::Exec(TerminationSignals& stopSignals) {
    QSocketNotifier stopRequest(stopSignals.ReadFd(), QSocketNotifier::Read);
    QObject::connect(&stopRequest, &QSocketNotifier::activated, &context_, [&] {
        if (stopSignals.Drain())
            driver_.Stop(StopBy::Signal);
    });
    if (!status_)
        QCoreApplication::exec();
    return status_.value_or(0);
}

}  // namespace zv::app
