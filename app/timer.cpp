#include "app/timer.h"

#include <algorithm>

#include "app/application.h"
#include "platform/service_notifier.h"

namespace zv::app {

Timer::Timer(Application& application, int interval, bool enabled, std::function<void()> onTimer)
    : application_(application),
      interval_(interval),
      enabled_(enabled),
      onTimer_(std::move(onTimer)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
    connect(&alive_, &QTimer::timeout, this, [this] { application_.Notifier().Watchdog(); });
    connect(&application_, &Application::Idle, this, [this] {
        if (!held_ || deliveryQueued_)
            return;
        deliveryQueued_ = true;
        QMetaObject::invokeMethod(this, &Timer::DeliverHeld, Qt::QueuedConnection);
    });
    Update();
}

void Timer::Interval(int ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}

void Timer::Enabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void Timer::OnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    Update();
}

// Any change restarts the count from the full interval, and forgets a held tick.
void Timer::Update() {
    timer_.stop();
    alive_.stop();
    held_ = false;
    if (enabled_ && interval_ > 0 && onTimer_) {
        timer_.start(interval_);
        const auto period = application_.Notifier().WatchdogPeriod();
        if (period.count() > 0)
            alive_.start(std::max<int>(1, static_cast<int>(period.count() / 2000)));
    }
}

void Timer::Tick() {
    if (application_.Terminated())
        return;
    // The watchdog hears of every tick, held ones too: the program is alive.
    application_.Notifier().Watchdog();
    if (application_.Busy()) {
        held_ = true;
        return;
    }
    Fire();
}

void Timer::DeliverHeld() {
    deliveryQueued_ = false;
    if (!held_ || application_.Terminated() || !timer_.isActive())
        return;
    if (application_.Busy())
        return;  // still held; the next Idle delivers it
    held_ = false;
    Fire();
}

void Timer::Fire() {
    const auto handler = onTimer_;  // the handler may replace itself
    application_.Handle(handler);
    emit TickHandled();
}

}  // namespace zv::app
