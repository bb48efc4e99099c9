/*
 * Builds the main window from static controls and a ChartControl and keeps it in step with the
 * WindowView it is given. The constructor creates the window with the Form as creation parameter,
 * adds the controls and places them; each later WM_SIZE has Layout place them again. ShowView
 * stores the colours, sets the texts that changed and passes the chart on; the stored colours take
 * effect when the controls ask by WM_CTLCOLORSTATIC. Closing only calls closeRequested_, and the
 * destructor destroys the window.
 */
#include "app/win32/form.h"

#include <algorithm>

#include "app/win32/dpi.h"
#include "platform/error.h"
#include "platform/wide_text_windows.h"

namespace zv::app {

namespace {

constexpr wchar_t kClass[] = L"TForm1";
// WS_CLIPCHILDREN keeps the form's own background off the controls, which would flicker on each
// repaint otherwise.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// Designed widths at 96 dpi: the table of rows' name column, each figure's, the gap between
// columns.
constexpr int kNameWidth = 130;
constexpr int kFigureWidth = 52;
constexpr int kColumnGap = 10;

GdiObject<HFONT> Font(int pixels, bool bold) {
    LOGFONTW font{};
    // Negative, so that GDI takes it as the height of the characters themselves; a positive value
    // would include the internal leading and give smaller letters.
    font.lfHeight = -pixels;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    wcscpy_s(font.lfFaceName, L"Tahoma");
    return GdiObject<HFONT>(::CreateFontIndirectW(&font));
}

void Register(WNDPROC procedure) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.hIcon = ::LoadIconW(type.hInstance, L"MAINICON");
    type.hIconSm = type.hIcon;
    type.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour given as a class brush has to be its index plus 1, so that index 0 is not
    // taken for no brush.
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kClass;
    // A class that is already registered is no failure, so a second Form in the same program can
    // be made.
    if (::RegisterClassExW(&type) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Error("Cannot register the window class: " + SystemMessage(::GetLastError()));
}

void Place(HWND control, int left, int top, int width, int height) {
    ::MoveWindow(control, left, top, width, height, TRUE);
}

}  // namespace

int ScreenDpi() {
    const HDC screen = ::GetDC(nullptr);
    // Without a screen DC, or with a density that is not positive, the designed 96 dpi stands in
    // and Scaled returns its lengths unchanged.
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

Form::Form(std::function<void()> closeRequested)
    : closeRequested_(std::move(closeRequested)),
      dpi_(ScreenDpi()),
      font_(Font(Scaled(kFontPixels, dpi_), false)),
      bold_(Font(Scaled(kFontPixels, dpi_), true)),
      banner_(Font(Scaled(kBannerPixels, dpi_), true)),
      chartTitle_(Font(Scaled(kFontPixels + 4, dpi_), true)) {
    Register(&Procedure);
    // The designed size is that of the client area. AdjustWindowRectEx grows the rectangle by the
    // frame and caption, its left and top going below zero, so the outer size is the difference of
    // the edges.
    RECT frame{0, 0, Scaled(kClientWidth, dpi_), Scaled(kClientHeight, dpi_)};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    // `this` comes back to Procedure in WM_NCCREATE. window_ stays null until the call returns,
    // and messages that arrive before then get the default handling.
    window_ = ::CreateWindowExW(0, kClass, L"Form1", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw Error("Cannot create the window: " + SystemMessage(::GetLastError()));

    bandBack_ = Label("");
    // SS_CENTERIMAGE centres the single line of text vertically in the band.
    state_ = Label("", SS_LEFT | SS_CENTERIMAGE);
    ::SendMessageW(state_, WM_SETFONT, reinterpret_cast<WPARAM>(banner_.Get()), FALSE);
    const HDC dc = ::GetDC(window_);
    {
        // A fresh DC carries the system font, so the labels' font is selected before they are
        // measured.
        Selected font(dc, font_.Get());
        for (std::size_t i = 0; i < kLineLabels.size(); ++i) {
            lineLabels_[i] = Label(kLineLabels[i]);
            lines_[i] = Label("");
            const std::wstring text = WideFromUtf8(kLineLabels[i]);
            SIZE size{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            // Ends as the widest label plus a gap of 10 designed pixels. Layout starts the values'
            // column there, so this has to be known before Layout runs.
            labelWidth_ = std::max(labelWidth_, static_cast<int>(size.cx) + Scaled(10, dpi_));
        }
    }
    ::ReleaseDC(window_, dc);
    for (std::size_t c = 0; c < kTableHeads.size(); ++c) {
        heads_[c] = Label(kTableHeads[c], c == 0 ? SS_LEFT : SS_RIGHT);
        ::SendMessageW(heads_[c], WM_SETFONT, reinterpret_cast<WPARAM>(bold_.Get()), FALSE);
    }
    for (std::size_t t = 0; t < kProductionTables.size(); ++t) {
        tableNames_[t] = Label("");
        for (HWND& figure : figures_[t])
            figure = Label("", SS_RIGHT);
    }
    // Created before the first Layout, which places the chart's window too.
    chart_ = std::make_unique<ChartControl>(window_, font_.Get(), chartTitle_.Get(), dpi_);
    RECT client;
    ::GetClientRect(window_, &client);
    // Called by hand, because a WM_SIZE sent during creation came while window_ was null and never
    // reached Layout.
    Layout(client.right, client.bottom);
}

Form::~Form() {
    // The body runs before the members are destroyed, so the child windows are gone before the
    // fonts, the brush and the ChartControl they use.
    if (window_ != nullptr)
        ::DestroyWindow(window_);
}

HWND Form::Label(const char* text, DWORD style) {
    // The size stays zero until Layout places the control. SS_NOPREFIX shows an ampersand as it is
    // instead of underlining the next letter.
    const HWND label = ::CreateWindowExW(0, L"STATIC", WideFromUtf8(text).c_str(),
                                         WS_CHILD | WS_VISIBLE | SS_NOPREFIX | style, 0, 0, 0, 0,
                                         window_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    return label;
}

void Form::Show(int command) {
    ::ShowWindow(window_, command);
    ::UpdateWindow(window_);
}

void Form::SetText(HWND control, const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    // Unchanged texts are not set again: every set repaints the control.
    wchar_t current[512];
    // The buffer takes 511 characters and the terminator, so a text of that length may have been
    // cut off; texts of 511 or more are therefore set without comparing.
    const int length = ::GetWindowTextW(control, current, 512);
    if (wide.size() < 511 && std::wstring_view(current, static_cast<std::size_t>(length)) == wide)
        return;
    ::SetWindowTextW(control, wide.c_str());
}

void Form::ShowView(const WindowView& view) {
    // The brush is made on the first call and again only when the band's colour changes.
    if (view.band != band_ || !bandBrush_.Get())
        bandBrush_.Reset(::CreateSolidBrush(ColourRef(view.band)));
    // Worked out before the members are overwritten. SetText skips equal texts, so a change of
    // colour alone would otherwise not be drawn.
    const bool recolour =
        view.band != band_ || view.bandText != bandText_ || view.errorStands != errorStands_;
    // Stored before any text is set: setting one can make the control ask for its colours at once,
    // and Handle answers from these members.
    band_ = view.band;
    bandText_ = view.bandText;
    errorStands_ = view.errorStands;
    SetText(state_, view.state);
    const auto lines = view.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        SetText(lines_[i], *lines[i]);
    for (std::size_t t = 0; t < view.tables.size(); ++t) {
        SetText(tableNames_[t], view.tables[t].name);
        for (std::size_t f = 0; f < kFigures.size(); ++f)
            SetText(figures_[t][f], view.tables[t].figures[f]);
    }
    if (recolour) {
        ::InvalidateRect(bandBack_, nullptr, TRUE);
        ::InvalidateRect(state_, nullptr, TRUE);
        ::InvalidateRect(lines_[0], nullptr, TRUE);
    }
    chart_->Show(view.chart);
}

// The Qt window's layout: the band across the top, the four lines beside the table of rows
// under it, the chart in the rest.
void Form::Layout(int width, int height) {
    // Each designed length is scaled by itself and the sums are made of whole pixels, so equal
    // columns and gaps stay equal at every density.
    const auto s = [this](int designed) { return Scaled(designed, dpi_); };
    const int line = s(kFontPixels + 3);
    const int left = s(8);
    const int right = width - s(8);
    int top = s(6);
    // At 96 dpi the band is 24 + 6 = 30 high and starts at 6, so the table and the lines start at
    // 42.
    const int bandHeight = s(kBannerPixels + 6) + s(6);
    Place(bandBack_, left, top, right - left, bandHeight);
    Place(state_, left + s(8), top, right - left - s(16), bandHeight);
    top += bandHeight + s(6);

    // The table of rows, right-aligned.
    const int tableWidth = s(kNameWidth) + 4 * (s(kFigureWidth) + s(kColumnGap));
    // At 96 dpi and a width of 814, right is 806 and the table 130 + 4 * 62 = 378 wide, so it
    // starts at 428. Column 1 then starts at 568 and column 4 at 754, whose 52 pixels end exactly
    // at 806.
    const int tableLeft = right - tableWidth;
    const auto column = [&](std::size_t c) {
        return c == 0 ? tableLeft
                      : tableLeft + s(kNameWidth) + s(kColumnGap) +
                            static_cast<int>(c - 1) * (s(kFigureWidth) + s(kColumnGap));
    };
    for (std::size_t c = 0; c < heads_.size(); ++c)
        Place(heads_[c], column(c), top, c == 0 ? s(kNameWidth) : s(kFigureWidth), line);
    for (std::size_t t = 0; t < tableNames_.size(); ++t) {
        // The headings take the first row, hence t + 1.
        const int y = top + static_cast<int>(t + 1) * (line + s(1));
        Place(tableNames_[t], column(0), y, s(kNameWidth), line);
        for (std::size_t f = 0; f < kFigures.size(); ++f)
            Place(figures_[t][f], column(f + 1), y, s(kFigureWidth), line);
    }
    const int tableBottom = top + static_cast<int>(tableNames_.size() + 1) * (line + s(1));

    // The lines, the error's and the last cycle's with room for a second line.
    const int valueLeft = left + labelWidth_;
    // The values take what is left between the labels and the table; in a narrow window that falls
    // below zero and is held at 0.
    const int valueWidth = std::max(0, tableLeft - s(16) - valueLeft);
    int y = top;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const int rows = i < 2 ? 2 : 1;
        Place(lineLabels_[i], left, y, labelWidth_, line);
        Place(lines_[i], valueLeft, y, valueWidth, rows * line);
        y += rows * line + s(3);
    }
    // The chart starts below whichever reaches lower, the table or the lines. Its height is held
    // at 0 when the window is too low for it.
    top = std::max(tableBottom, y) + s(6);
    Place(chart_->Handle(), left, top, right - left, std::max(0, height - s(6) - top));
}

LRESULT CALLBACK Form::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // The first message that carries the creation parameter; from here on the window can find its
    // Form.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Form*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Handle passes window_ to the default procedure, so messages wait for it to be set and not
    // just for the object.
    if (self == nullptr || self->window_ == nullptr)
        return ::DefWindowProcW(window, message, w, l);
    return self->Handle(message, w, l);
}

LRESULT Form::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_SIZE:
            // A minimized window reports no client area, and laying out for it would squeeze the
            // controls for nothing.
            if (w != SIZE_MINIMIZED)
                Layout(LOWORD(l), HIWORD(l));
            return 0;
        case WM_CTLCOLORSTATIC: {
            const HDC dc = reinterpret_cast<HDC>(w);
            const HWND control = reinterpret_cast<HWND>(l);
            if (control == state_ || control == bandBack_) {
                ::SetTextColor(dc, ColourRef(bandText_));
                ::SetBkColor(dc, ColourRef(band_));
                // Windows paints the control's background with the returned brush but does not
                // take it over; bandBrush_ keeps owning it.
                return reinterpret_cast<LRESULT>(bandBrush_.Get());
            }
            ::SetTextColor(dc, control == lines_[0] && errorStands_
                                   ? ColourRef(band_)
                                   : ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            // The system's own brush, which must not be deleted.
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_CLOSE:
            // No confirmation; the window stays until the program ends.
            closeRequested_();
            // Returning without the default handling keeps the window, which DefWindowProcW would
            // destroy on WM_CLOSE.
            return 0;
        default:
            return ::DefWindowProcW(window_, message, w, l);
    }
}

}  // namespace zv::app
