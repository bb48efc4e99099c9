#pragma once

#include <QWidget>

#include "app/options.h"
#include "app/sync_state.h"

class QLabel;

namespace zv::app {

class Application;

// The visible side of the main window: caption "Form1", a client area of 814 x 364 pixels at
// 96 dpi, button-face background, sizeable, showing in plain labels what the synchroniser does.
// Closing it closes the program.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    explicit MainWindow(Application& application);

    void Show(ShowCommand command);
    // Painted at once: while a cycle runs the event loop does not.
    void ShowState(const SyncState& state);

    // The labels' texts, for whoever looks without eyes.
    QString StateText() const;
    QString LastCycleText() const;
    QString NextCycleText() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    Application& application_;
    QLabel* state_;
    QLabel* lastCycle_;
    QLabel* nextCycle_;
};

}  // namespace zv::app
