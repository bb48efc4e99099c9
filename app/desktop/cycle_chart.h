#pragma once

#include <QWidget>

#include "app/run/cycle_history.h"

namespace zv::app {

// The last hour's cycles as two rows of bars, big enough to read from across the room: how
// long the cycles took (the longest of each half minute) and how many rows they wrote. Half
// minutes with a failed cycle stand out in red, those that stood by in grey. Shows, takes no
// input.
class CycleChart : public QWidget {
    Q_OBJECT

  public:
    explicit CycleChart(QWidget* parent = nullptr);

    void Show(const CycleHistory& history, WallClock::time_point now);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::array<CycleHistory::Slot, CycleHistory::kSlots> hour_{};
};

// The top of a scale that holds `value`: 1, 2 or 5 times a power of ten.
long long ScaleTop(long long value);

// "850 ms", "1.2 s", "12 s"; "12 rows", "1.5k rows"
QString DurationText(long long ms);
QString RowsText(long long rows);

}  // namespace zv::app
