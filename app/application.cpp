#include "app/application.h"

#include <QCoreApplication>
#include <exception>

#include "app/error_box.h"
#include "app/error_text.h"
#include "platform/service_notifier.h"

namespace zv::app {

// Counts one open box or running handler for as long as it lives.
class Application::BusyScope {
  public:
    BusyScope(Application& app, int& counter) : app_(app), counter_(counter) { ++counter_; }
    ~BusyScope() {
        --counter_;
        if (!app_.Busy())
            emit app_.Idle();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    Application& app_;
    int& counter_;
};

Application::Application(QString title, ErrorBox& box, ServiceNotifier& notifier)
    : title_(std::move(title)), box_(box), notifier_(notifier) {}

void Application::Handle(const std::function<void()>& handler) {
    BusyScope running(*this, runningHandlers_);
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown exception"));
    }
}

void Application::ShowException(const QString& message) {
    ++errorsShown_;
    BusyScope open(*this, openBoxes_);
    box_.Show(title_, ErrorBoxText(message));
}

void Application::Terminate() {
    if (terminated_)
        return;
    terminated_ = true;
    notifier_.Stopping();
    // exit(), not quit(): it ends every nested loop too, an open error box's included, and
    // cannot be refused by a window.
    QCoreApplication::exit(0);
}

}  // namespace zv::app
