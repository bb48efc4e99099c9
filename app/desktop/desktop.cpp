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

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

Desktop::Desktop(const Options& options, const CodePage& ansi, std::string title, Box box)
    : title_(std::move(title)),
      box_(box ? std::move(box) : [this](const std::string& caption, const std::string& text) {
          ExecErrorMessageBox(QString::fromStdString(caption), QString::fromStdString(text),
                              &window_);
      }),
      control_(title_, notifier_, options.cycles, options.verbose, [this] { Close(false); }),
      window_([this] { Close(false); }),
      schedule_(options.settings.interval, [this](const std::string& text) { ShowError(text); }),
      synchroniser_(options.settings, ansi,
                    [this](const std::string& text) { WriteWarning(title_, text); }),
      driver_(synchroniser_, schedule_, worker_, [this](std::function<void()> f) { Post(f); }),
      heartbeat_(notifier_, worker_) {
    if (!options.metricsFile.empty()) {
        control_.WriteMetrics(std::make_unique<MetricsFile>(
            options.metricsFile, ConfigPath(options.settings),
            [this](const std::string& text) { WriteWarning(title_, text); }));
    }
    schedule_.Listen(control_);
    schedule_.Listen(window_);
    window_.ShowState(schedule_.State());
    window_.Show(options.show);

    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, &context_, [this] {
        if (!closing_)
            driver_.StartCycle();
    });
    if (heartbeat_.Period().count() > 0) {
        QObject::connect(&beat_, &QTimer::timeout, &context_, [this] { heartbeat_.Beat(); });
        beat_.start(static_cast<int>(heartbeat_.Period().count()));
    }
    grace_.setSingleShot(true);
    QObject::connect(&grace_, &QTimer::timeout, &context_, [this] {
        if (!driver_.Busy())
            return;
        LeaveWaitingCycle(title_, control_.ExitCode(schedule_.ErrorsShown()));
    });
    driver_.Configure([this] {
        configured_ = true;
        notifier_.Ready();
    });
}

void Desktop::Post(std::function<void()> f) {
    QMetaObject::invokeMethod(
        &context_,
        [this, f = std::move(f)] {
            f();
            if (closing_ && !driver_.Busy()) {
                Quit();
                return;
            }
            Rearm();
        },
        Qt::QueuedConnection);
}

void Desktop::Rearm() {
    if (!configured_ || closing_ || driver_.Busy())
        return;
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(schedule_.Due() - Clock::now());
    tick_.start(static_cast<int>(std::max<long long>(0, wait.count())));
}

// A box never stops the cycles: they go on while it is up, and an error that comes meanwhile
// is shown in the window only.
void Desktop::ShowError(const std::string& text) {
    if (boxOpen_)
        return;
    boxOpen_ = true;
    QMetaObject::invokeMethod(
        &context_,
        [this, text] {
            box_(title_, text);
            boxOpen_ = false;
        },
        Qt::QueuedConnection);
}

void Desktop::Close(bool signalled) {
    if (!closing_)
        notifier_.Stopping();
    closing_ = true;
    tick_.stop();
    if (!driver_.Busy()) {
        Quit();
        return;
    }
    schedule_.Closing();
    if (signalled && !grace_.isActive())
        grace_.start(kStopGraceMs);
}

void Desktop::Quit() {
    // exit(), not quit(): it ends every nested loop too, an open error box's included.
    QCoreApplication::exit(0);
}

int Desktop::Exec(TerminationSignals& stopSignals) {
    QSocketNotifier stopRequest(stopSignals.ReadFd(), QSocketNotifier::Read);
    QObject::connect(&stopRequest, &QSocketNotifier::activated, &context_, [&] {
        if (stopSignals.Drain())
            Close(true);
    });
    QCoreApplication::exec();
    return control_.ExitCode(schedule_.ErrorsShown());
}

}  // namespace zv::app
