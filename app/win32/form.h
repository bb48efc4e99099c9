#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>

#include "app/view/window_view.h"
#include "app/win32/chart_control.h"
#include "app/win32/gdi.h"

namespace zv::app {

// The main window as Windows draws it: caption "Form1", a client area of 814 x 364 pixels at
// 96 dpi scaled to the screen's, button face, Tahoma 8 pt, sizeable with system menu, minimise
// and maximise, placed by the system, the main icon. It shows a WindowView in static controls
// and a chart; nothing in it takes input. Created hidden.
class Form {
  public:
    // `closeRequested` hears the user close it (close button, system menu, Alt+F4); it stays
    // open until it goes.
    explicit Form(std::function<void()> closeRequested);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND Handle() const { return window_; }
    // ShowWindow's command: SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED, ...
    void Show(int command);
    void ShowView(const WindowView& view);

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    HWND Label(const char* text, DWORD style = SS_LEFT);
    void Layout(int width, int height);
    static void SetText(HWND control, const std::string& text);

    std::function<void()> closeRequested_;
    int dpi_;
    GdiObject<HFONT> font_;
    GdiObject<HFONT> bold_;
    GdiObject<HFONT> banner_;
    GdiObject<HFONT> chartTitle_;
    GdiObject<HBRUSH> bandBrush_;
    Rgb band_{};
    Rgb bandText_{};
    bool errorStands_ = false;
    HWND window_ = nullptr;
    int labelWidth_ = 0;  // the widest of kLineLabels
    // Children, destroyed with the window.
    HWND bandBack_ = nullptr;  // the band; the state's text sits in it, off its edge
    HWND state_ = nullptr;
    std::array<HWND, kLineLabels.size()> lineLabels_{};
    std::array<HWND, kLineLabels.size()> lines_{};
    std::array<HWND, kTableHeads.size()> heads_{};
    std::array<HWND, kProductionTables.size()> tableNames_{};
    std::array<std::array<HWND, kFigures.size()>, kProductionTables.size()> figures_{};
    std::unique_ptr<ChartControl> chart_;
};

}  // namespace zv::app
