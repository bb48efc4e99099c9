#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace zv {
class ServiceNotifier;
}

namespace zv::app {

class ErrorBox;

// The program-wide part of the shell: its title, the error box every escaping error reaches,
// the close request, and whether an event handler may run now.
class Application : public QObject {
    Q_OBJECT

  public:
    Application(QString title, ErrorBox& box, ServiceNotifier& notifier);

    const QString& Title() const { return title_; }
    ServiceNotifier& Notifier() { return notifier_; }

    // Runs an event handler the way the event loop runs one: an error that escapes it is shown
    // in the error box, and then the program carries on.
    void Handle(const std::function<void()>& handler);
    void ShowException(const QString& message);
    int ErrorsShown() const { return errorsShown_; }

    // True while an error box is open or a handler runs. A tick that comes meanwhile (from the
    // box's own event loop) must not start a cycle inside it; see Timer.
    bool Busy() const { return openBoxes_ > 0 || runningHandlers_ > 0; }

    // Closes the program like closing its window: every running event loop ends, a running
    // handler finishes first since the request is only seen between events.
    void Terminate();
    bool Terminated() const { return terminated_; }

  signals:
    // Busy() has just turned false.
    void Idle();

  private:
    class BusyScope;

    QString title_;
    ErrorBox& box_;
    ServiceNotifier& notifier_;
    int openBoxes_ = 0;
    int runningHandlers_ = 0;
    int errorsShown_ = 0;
    bool terminated_ = false;
};

}  // namespace zv::app
