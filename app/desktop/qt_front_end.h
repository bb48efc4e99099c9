#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "app/desktop/main_window.h"
#include "app/view/windowed_front_end.h"

namespace zv {
class TerminationSignals;
}

namespace zv::app {

// The window on Qt's event loop: it draws what the driver says and wakes it when asked; the
// cycles run on the driver's worker, and what they come to arrives here as queued calls,
// between the window's own events.
class QtFrontEnd : public WindowedFrontEnd {
  public:
    // Shows an error and returns once it is dismissed; `owner` is none before the window shows.
    using Box =
        std::function<void(const std::string& title, const std::string& text, QWidget* owner)>;

    // `box` is the modal error box unless another is given.
    QtFrontEnd(const RecordLog& log, ShowCommand show, TerminationSignals& stopSignals,
               Box box = {});
    ~QtFrontEnd() override;

    int Exec(Driver& driver) override;
    void Post(std::function<void()> f) override;
    void WakeAt(Clock::time_point at) override;

  private:
    void PostBox() override;
    void RunBox(const std::string& text, bool windowShown) override;
    void ShowWindow(const WindowView& view) override;
    void Draw(const WindowView& view) override { window_.Draw(view); }
    void Quit(int status) override;

    ShowCommand show_;
    TerminationSignals& stopSignals_;
    Box box_;
    QObject context_;  // the queued calls' receiver, on the window's thread
    Driver* driver_ = nullptr;
    MainWindow window_;
    QTimer wake_;
    std::optional<int> status_;
};

}  // namespace zv::app
