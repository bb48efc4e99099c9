#pragma once

#include <QWidget>

#include "app/options.h"

namespace zv::app {

class Application;

// The visible side of the main window: caption "Form1", an empty client area of 814 x 364
// pixels at 96 dpi, button-face background, sizeable. Closing it closes the program.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    explicit MainWindow(Application& application);

    void Show(ShowCommand command);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    Application& application_;
};

}  // namespace zv::app
