#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "app/setup/options.h"
#include "app/view/window_view.h"
#include "sync/production_tables.h"

class QLabel;

namespace zv::app {

class CycleChart;

// The visible side of the main window: caption "Form1", a client area of 814 x 364 pixels at
// 96 dpi, button-face background, sizeable. It shows what the synchroniser does, to be read at
// a glance: the state on a coloured band, the error while one stands, the last successful
// cycle and the next one, the production server, the last cycle's rows table by table, and a
// chart of the last hour's cycles. Nothing in it takes input. Closing it closes the program.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // `closeRequested` hears the user close it; it stays open until the program ends.
    explicit MainWindow(std::function<void()> closeRequested);

    void Show(ShowCommand command);
    void Draw(const WindowView& view);

    // The labels' texts, for whoever looks without eyes.
    QString StateText() const;
    QString ErrorText() const;
    QString LastCycleText() const;
    QString NextCycleText() const;
    QString ServerText() const;
    QString HeldBackText() const;
    // A row of the table of rows: the table's name, then kept, deleted, inserted, changed.
    QStringList TableRowTexts(int row) const;

    static constexpr int kTables = static_cast<int>(kProductionTables.size());
    static constexpr int kCounts = static_cast<int>(kFigures.size());

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> closeRequested_;
    QLabel* state_;
    QLabel* error_;
    QLabel* lastCycle_;
    QLabel* nextCycle_;
    QLabel* server_;
    QLabel* heldBack_;
    std::array<QLabel*, kTables> tableNames_{};
    std::array<std::array<QLabel*, kCounts>, kTables> counts_{};
    CycleChart* chart_;
};

}  // namespace zv::app
