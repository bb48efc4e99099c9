/*
 * Draws a ChartView in a child window, off screen first and then copied in one go. Show stores the
 * chart and marks the window as out of date; WM_PAINT then leads through Procedure to Paint, which
 * has LayOut compute all places from the current size and the measured font. Procedure finds its
 * object through the pointer in GWLP_USERDATA, so a ChartControl has to outlive its window's
 * messages.
 */
#include "app/win32/chart_control.h"

#include "app/view/chart_layout.h"
#include "app/win32/dpi.h"
#include "app/win32/gdi.h"
#include "platform/wide_text_windows.h"

namespace zv::app {

namespace {

constexpr wchar_t kClass[] = L"ZovudevozizChart";
constexpr COLORREF kGrid = RGB(0xd7, 0xd7, 0xd7);  // the Qt window's black at 40 of 255 on white

RECT Rect(const PixelRect& r) {
    // A RECT's right and bottom lie just outside the box: x 10 with width 5 gives right 15, and
    // the last pixel filled is 14.
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

UINT AlignOf(Align align) {
    switch (align) {
        case Align::Left:
            return DT_LEFT;
        case Align::Centre:
            return DT_CENTER;
        case Align::Right:
            return DT_RIGHT;
    }
    return DT_LEFT;
}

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

// An opaque ExtTextOutW without text fills the box with the background colour, which needs no
// brush to be created and freed.
void Fill(HDC dc, RECT box, COLORREF colour) {
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
}

void Register() {
    // The static local registers the class once, with the first control; later controls reuse it.
    static const ATOM atom = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        // Serves only until the constructor puts Procedure in its place, so messages sent during
        // creation never reach Procedure without an object.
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
    // Created without a size: the parent places it. The object's pointer is stored before
    // Procedure is installed, as Procedure uses it unchecked when painting.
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
            // Made compatible with the window's DC, not the memory DC: a new memory DC holds a
            // monochrome bitmap, and the chart would lose its colours.
            GdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(dc, area.right, area.bottom));
            {
                // The inner block ends `chosen` before the memory DC is deleted, while the bitmap
                // outlives both.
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

// Paints the layout app/view computes, as the Qt window does.
void ChartControl::Paint(HDC dc, const RECT& whole) const {
    Fill(dc, whole, ::GetSysColor(COLOR_BTNFACE));
    ::SetBkMode(dc, TRANSPARENT);
    // Selected before anything is measured: the text height and the widths LayOut asks for through
    // TextWidth both come from the font in `dc`.
    Selected font(dc, font_);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const ChartLayout layout =
        LayOut(chart_, whole.right - whole.left, whole.bottom - whole.top, metrics.tmHeight,
               static_cast<double>(dpi_) / kDesignDpi,
               [dc](const std::string& text) { return TextWidth(dc, text); });
    // The background is painted by now, so an empty layout leaves a blank control and not stale
    // pixels.
    if (layout.empty)
        return;
    const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
    // Draws a text in its own colour if the layout gave it one, otherwise in the system's window
    // text colour.
    const auto draw = [&](const PlacedText& placed, UINT format = DT_TOP | DT_SINGLELINE) {
        Text(dc, placed.text, Rect(placed.box), AlignOf(placed.align) | format,
             placed.colour ? ColourRef(*placed.colour) : text);
    };
    for (const PlacedText& heading : layout.heading)
        draw(heading);

    GdiObject<HPEN> grid(::CreatePen(PS_SOLID, 1, kGrid));
    for (const PlacedRow& row : layout.rows) {
        {
            // The bold title font holds for the row's name only; the block ends before the scale
            // texts are drawn, which the layout measured in the normal font.
            Selected title(dc, titleFont_);
            draw(row.name, DT_WORDBREAK);
        }
        const RECT plot = Rect(row.plot);
        Fill(dc, plot, ::GetSysColor(COLOR_WINDOW));
        {
            Selected pen(dc, grid.Get());
            // Rectangle fills as well as outlines; the hollow brush keeps it from painting over
            // the plot. It also leaves out its right and bottom edges, hence the 1 added to each.
            Selected hollow(dc, ::GetStockObject(HOLLOW_BRUSH));
            ::MoveToEx(dc, plot.left, row.middle, nullptr);
            ::LineTo(dc, plot.right, row.middle);
            ::Rectangle(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
        }
        // After the grid, so that the bars cover the middle line where they reach it.
        for (const PlacedBar& bar : row.bars)
            Fill(dc, Rect(bar.box), ColourRef(bar.colour));
        draw(row.top);
        draw(row.half);
    }
    for (const PlacedText& mark : layout.axis)
        draw(mark);
}

}  // namespace zv::app
