#include "app/win32/chart_control.h"

#include <algorithm>

#include "app/win32/dpi.h"
#include "app/win32/gdi.h"
#include "platform/wide_text_windows.h"

namespace zv::app {

namespace {

constexpr wchar_t kClass[] = L"ZovudevozizChart";
constexpr COLORREF kGrid = RGB(0xd7, 0xd7, 0xd7);  // the Qt window's black at 40 of 255 on white

constexpr int kLabelWidth = 96;  // left of the bars: what a row shows
constexpr int kAxisHeight = 16;  // under the bars: the time axis
constexpr int kGap = 8;          // between the two rows

void Text(HDC dc, const std::string& text, RECT box, UINT format, COLORREF colour) {
    ::SetTextColor(dc, colour);
    const std::wstring wide = WideFromUtf8(text);
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, format | DT_NOPREFIX);
}

int TextWidth(HDC dc, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

void Fill(HDC dc, RECT box, COLORREF colour) {
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
}

void Register() {
    static const ATOM atom = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        type.lpszClassName = kClass;
        return ::RegisterClassExW(&type);
    }();
    (void)atom;
}

}  // namespace

ChartControl::ChartControl(HWND parent, HFONT font, HFONT titleFont, int dpi)
    : font_(font), titleFont_(titleFont), dpi_(dpi) {
    Register();
    window_ = ::CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
}

void ChartControl::Show(ChartView chart) {
    chart_ = std::move(chart);
    ::InvalidateRect(window_, nullptr, FALSE);
}

LRESULT CALLBACK ChartControl::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<ChartControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // painted whole, off screen first: no flicker
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = ::BeginPaint(window, &paint);
            RECT area;
            ::GetClientRect(window, &area);
            const HDC memory = ::CreateCompatibleDC(dc);
            GdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(dc, area.right, area.bottom));
            {
                Selected chosen(memory, bitmap.Get());
                self->Paint(memory, area);
                ::BitBlt(dc, 0, 0, area.right, area.bottom, memory, 0, 0, SRCCOPY);
            }
            ::DeleteDC(memory);
            ::EndPaint(window, &paint);
            return 0;
        }
        default:
            return ::DefWindowProcW(window, message, w, l);
    }
}

// The Qt window's chart, line for line: a title and legend, two rows of bars with their names
// and scales, and the time axis under them.
void ChartControl::Paint(HDC dc, const RECT& whole) const {
    Fill(dc, whole, ::GetSysColor(COLOR_BTNFACE));
    ::SetBkMode(dc, TRANSPARENT);
    Selected font(dc, font_);
    const RECT area{whole.left, whole.top, whole.right - 1, whole.bottom - 1};
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const int line = metrics.tmHeight;
    const int labelWidth = Scaled(kLabelWidth, dpi_);
    const int axisHeight = Scaled(kAxisHeight, dpi_);
    const int gap = Scaled(kGap, dpi_);
    const int barsLeft = area.left + labelWidth;
    const int barsWidth = area.right - barsLeft;
    const int rowsTop = area.top + line + 2;
    const int rowHeight = (area.bottom - rowsTop - axisHeight - gap) / 2;
    if (barsWidth <= 0 || rowHeight <= 0)
        return;
    const double slotWidth = static_cast<double>(barsWidth) / CycleHistory::kSlots;
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);

    const RECT heading{barsLeft, area.top, area.right, area.top + line};
    Text(dc, chart_.title, heading, DT_LEFT | DT_TOP | DT_SINGLELINE, text);
    Text(dc, chart_.failedLegend, heading, DT_RIGHT | DT_TOP | DT_SINGLELINE,
         ColourRef(chart_.failedColour));
    RECT standby = heading;
    standby.right -= TextWidth(dc, chart_.failedLegend) + Scaled(16, dpi_);
    Text(dc, chart_.standbyLegend, standby, DT_RIGHT | DT_TOP | DT_SINGLELINE,
         ColourRef(chart_.standbyColour));

    GdiObject<HPEN> grid(::CreatePen(PS_SOLID, 1, kGrid));
    const auto draw = [&](int top, const ChartRow& row) {
        const RECT bars{barsLeft, top, barsLeft + barsWidth, top + rowHeight};
        {
            Selected title(dc, titleFont_);
            Text(dc, row.name, RECT{area.left, top, area.left + labelWidth - 8, top + rowHeight},
                 DT_LEFT | DT_WORDBREAK, ColourRef(row.nameColour));
        }
        Fill(dc, bars, ::GetSysColor(COLOR_WINDOW));
        {
            Selected pen(dc, grid.Get());
            Selected hollow(dc, ::GetStockObject(HOLLOW_BRUSH));
            const int middle = bars.top + rowHeight / 2;
            ::MoveToEx(dc, bars.left, middle, nullptr);
            ::LineTo(dc, bars.right, middle);
            ::Rectangle(dc, bars.left, bars.top, bars.right + 1, bars.bottom + 1);
        }
        for (const ChartBar& bar : row.bars) {
            const int left = barsLeft + static_cast<int>(bar.slot * slotWidth) + 1;
            const int width = std::max(1, static_cast<int>((bar.slot + 1) * slotWidth) -
                                              static_cast<int>(bar.slot * slotWidth) - 1);
            const int height = BarPixels(bar, rowHeight - 1);
            Fill(dc, RECT{left, bars.bottom - height + 1, left + width, bars.bottom + 1},
                 ColourRef(bar.colour));
        }
        Text(dc, row.top, RECT{bars.left + 4, bars.top + 1, bars.right, bars.bottom},
             DT_LEFT | DT_TOP | DT_SINGLELINE, text);
        Text(dc, row.half,
             RECT{bars.left + 4, bars.top + rowHeight / 2 + 1, bars.right, bars.bottom},
             DT_LEFT | DT_TOP | DT_SINGLELINE, text);
    };
    draw(rowsTop, chart_.rows[0]);
    draw(rowsTop + rowHeight + gap, chart_.rows[1]);

    const int axisTop = rowsTop + 2 * rowHeight + gap + 2;
    const int tick = Scaled(100, dpi_);
    for (const AxisMark& mark : chart_.axis) {
        const int x = barsLeft + barsWidth * (60 - mark.minutesAgo) / 60;
        const UINT align = mark.minutesAgo == 60  ? DT_LEFT
                           : mark.minutesAgo == 0 ? DT_RIGHT
                                                  : DT_CENTER;
        const int left = align == DT_LEFT ? x : align == DT_RIGHT ? x - tick : x - tick / 2;
        Text(dc, mark.text, RECT{left, axisTop, left + tick, axisTop + axisHeight},
             align | DT_TOP | DT_SINGLELINE, text);
    }
}

}  // namespace zv::app
