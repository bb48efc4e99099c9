#pragma once

#include <windows.h>

#include "app/view/chart_view.h"

namespace zv::app {

// The chart of the last hour as a child window of its own, drawn with GDI from a ChartView.
// Shows, takes no input.
class ChartControl {
  public:
    ChartControl(HWND parent, HFONT font, HFONT titleFont, int dpi);
    ChartControl(const ChartControl&) = delete;
    ChartControl& operator=(const ChartControl&) = delete;

    HWND Handle() const { return window_; }
    void Show(ChartView chart);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void Paint(HDC dc, const RECT& area) const;

    HFONT font_;
    HFONT titleFont_;
    int dpi_;
    ChartView chart_;
    HWND window_ = nullptr;  // destroyed with its parent
};

}  // namespace zv::app
