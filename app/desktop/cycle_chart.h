#pragma once

#include <QWidget>

#include "app/view/chart_view.h"

namespace zv::app {

// Draws the chart of the last hour's cycles (app/view/chart_view.h), big enough to read from
// across the room. Shows, takes no input.
class CycleChart : public QWidget {
    Q_OBJECT

  public:
    explicit CycleChart(QWidget* parent = nullptr);

    void Show(ChartView chart);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ChartView chart_;
};

}  // namespace zv::app
