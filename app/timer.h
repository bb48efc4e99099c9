#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace zv::app {

class Application;

// The cycle timer. An error that escapes its handler is shown in the error box. While enabled, with
// an interval above zero and a handler, it falls due every Interval ms after it was last started.
// Ticks never pile up: one that falls due while the program is busy is delivered once, when the
// event loop next runs.
//
// Held ticks: an error box runs an event loop of its own, and a tick that comes from it would
// start a cycle inside the box, which could fail and open a further box, and so on without
// bound. So a tick that comes while a box is open (or a handler runs) does not run the handler;
// it is held instead, any number of such ticks merging into one. When the last box closes, the
// held tick is delivered once through the event loop, if the timer is still enabled and the
// program is not closing. Switching the timer off drops a held tick.
class Timer : public QObject {
    Q_OBJECT

  public:
    Timer(Application& application, int interval, bool enabled, std::function<void()> onTimer);

    int Interval() const { return interval_; }
    void Interval(int ms);
    bool Enabled() const { return enabled_; }
    // Setting the value it already has does nothing; switching on starts the full interval.
    void Enabled(bool enabled);
    void OnTimer(std::function<void()> handler);

    bool TickHeld() const { return held_; }
    // Milliseconds until the next tick falls due; -1 while the timer is off.
    int Remaining() const { return timer_.remainingTime(); }

  signals:
    // A tick ran the handler, which has returned or whose error box has been closed.
    void TickHandled();

  private:
    void Fire();
    void Update();
    void Tick();
    void DeliverHeld();

    Application& application_;
    QTimer timer_;
    // Pings a service manager while the timer is on, however long its interval.
    QTimer alive_;
    int interval_;
    bool enabled_;
    std::function<void()> onTimer_;
    bool held_ = false;
    bool deliveryQueued_ = false;
};

}  // namespace zv::app
