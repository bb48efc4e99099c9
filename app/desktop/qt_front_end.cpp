/*
 * Connects the driver to Qt's event loop. Posted calls are queued on context_, a single timer
 * wakes the driver, and a socket notifier turns a stop signal into a stop request. Exec runs the
 * loop until Quit stores the exit status and ends it, then cuts every path back to the driver.
 */
#include "app/desktop/qt_front_end.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>

#include "app/desktop/error_box.h"
#include "app/run/driver.h"
#include "platform/termination.h"

namespace zv::app {

QtFrontEnd::QtFrontEnd(const RecordLog& log, ShowCommand show, TerminationSignals& stopSignals,
                       Box box)
    : WindowedFrontEnd(log),
      show_(show),
      stopSignals_(stopSignals),
      box_(box ? std::move(box)
               : [](const std::string& caption, const std::string& text, QWidget* owner) {
                     ExecErrorMessageBox(QString::fromStdString(caption),
                                         QString::fromStdString(text), owner);
                 }),
      window_([this] {
          // The driver is known only while Exec runs; a close outside that time does nothing.
          if (driver_ != nullptr)
              driver_->Stop(StopBy::Close);
      }) {
    wake_.setSingleShot(true);
    // A coarse timer may fire up to 5% early, three seconds in a minute.
    wake_.setTimerType(Qt::PreciseTimer);
}

QtFrontEnd::~QtFrontEnd() {
    // Queued calls still waiting would reach a driver that is gone.
    QCoreApplication::removePostedEvents(&context_);
}

// Always queued, even from the window's own thread, so f never runs inside the call to Post.
void QtFrontEnd::Post(std::function<void()> f) {
    QMetaObject::invokeMethod(&context_, std::move(f), Qt::QueuedConnection);
}

void QtFrontEnd::WakeAt(Clock::time_point at) {
    // Rounding up keeps the timer from firing before the time asked: 0.4 ms left waits 1 ms. A
    // past time gives 0, and a wait beyond 24 hours is cut to 24, so the driver can be woken
    // early. A new call replaces the pending one.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
    wake_.start(static_cast<int>(std::clamp<long long>(wait.count(), 0, 24LL * 3600 * 1000)));
}

void QtFrontEnd::PostBox() {
    QMetaObject::invokeMethod(
        &context_, [this] { BoxDue(); }, Qt::QueuedConnection);
}

void QtFrontEnd::RunBox(const std::string& text, bool windowShown) {
    // Modal to the application all the same without an owner.
    box_(Log().Title(), text, windowShown ? &window_ : nullptr);
}

void QtFrontEnd::ShowWindow(const WindowView& view) {
    window_.Draw(view);
    window_.Show(show_);
}

void QtFrontEnd::Quit(int status) {
    status_ = status;
    // exit(), not quit(): it ends every nested loop too, an open error box's included.
    QCoreApplication::exit(0);
}

int QtFrontEnd::Exec(Driver& driver) {
    driver_ = &driver;
    QObject::connect(&wake_, &QTimer::timeout, &context_, [&driver] { driver.Wake(); });
    QSocketNotifier stopRequest(stopSignals_.ReadFd(), QSocketNotifier::Read);
    QObject::connect(&stopRequest, &QSocketNotifier::activated, &context_, [this, &driver] {
        if (stopSignals_.Drain())
            driver.Stop(StopBy::Signal);
    });
    // Quit may already have been called, and an exit() before the loop starts has no effect on it,
    // so the loop would not end.
    if (!status_)
        QCoreApplication::exec();
    // The driver goes after this: nothing may reach it any more.
    driver_ = nullptr;
    wake_.stop();
    QObject::disconnect(&wake_, nullptr, &context_, nullptr);
    QCoreApplication::removePostedEvents(&context_);
    // The status is 0 when something other than Quit ended the loop.
    return status_.value_or(0);
}

}  // namespace zv::app
