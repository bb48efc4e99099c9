/*
 * Paints a chart from a ready-made layout. Show stores the chart and asks for a repaint;
 * paintEvent then has LayOut place everything for the widget's present size and font, and only
 * draws the boxes it gets back. The helpers at the top turn the layout's plain types into Qt's.
 */
#include "app/desktop/cycle_chart.h"

#include <QPainter>

#include "app/view/chart_layout.h"

namespace zv::app {

namespace {

const QColor kGrid(0, 0, 0, 40);

QColor Colour(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QRect Rect(const PixelRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

Qt::Alignment AlignOf(Align align) {
    switch (align) {
        case Align::Left:
            return Qt::AlignLeft;
        case Align::Centre:
            return Qt::AlignHCenter;
        case Align::Right:
            return Qt::AlignRight;
    }
    // Reached only by a value that is none of the enumerators.
    return Qt::AlignLeft;
}

}  // namespace

CycleChart::CycleChart(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // An empty history gives the widget a chart to paint before the first Show.
    chart_ = ChartOf(CycleHistory{}, WallClock::now());
}

void CycleChart::Show(ChartView chart) {
    chart_ = std::move(chart);
    // This only schedules a paint event, so several calls in a row may end in one repaint.
    update();
}

// Paints the layout app/view computes: the sizes follow the font, which follows the screen's
// density.
void CycleChart::paintEvent(QPaintEvent*) {
    const QFontMetrics metrics(font());
    // A font of 11 pixels is scale 1, one of 22 pixels scale 2. Qt gives -1 for a font sized in
    // points, which falls back to 1.
    const double scale = font().pixelSize() > 0 ? font().pixelSize() / 11.0 : 1.0;
    const ChartLayout layout = LayOut(
        chart_, width(), height(), metrics.height(), scale,
        [&metrics](const std::string& text) { return metrics.horizontalAdvance(Text(text)); });
    if (layout.empty)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor text = palette().color(QPalette::WindowText);
    const auto draw = [&](const PlacedText& placed, int flags = Qt::AlignTop) {
        // A text without a colour of its own takes the palette's, and so follows the desktop's
        // theme.
        painter.setPen(placed.colour ? Colour(*placed.colour) : text);
        painter.drawText(Rect(placed.box), static_cast<int>(AlignOf(placed.align)) | flags,
                         Text(placed.text));
    };
    for (const PlacedText& heading : layout.heading)
        draw(heading);

    QFont title = font();
    title.setBold(true);
    title.setPixelSize(font().pixelSize() + 4);
    for (const PlacedRow& row : layout.rows) {
        painter.setFont(title);
        draw(row.name, Qt::AlignVCenter | Qt::TextWordWrap);
        // Back to the plain font, or the scale labels of this row and the axis marks would come
        // out bold and larger than measured.
        painter.setFont(font());
        const QRect plot = Rect(row.plot);
        // The order matters, as later drawing covers earlier: background, middle line and frame,
        // bars, then the scale labels on top.
        painter.fillRect(plot, palette().color(QPalette::Base));
        painter.setPen(kGrid);
        painter.drawLine(plot.left(), row.middle, plot.right(), row.middle);
        // No brush is set, so this draws the outline alone and leaves the middle line visible.
        painter.drawRect(plot);
        for (const PlacedBar& bar : row.bars)
            painter.fillRect(Rect(bar.box), Colour(bar.colour));
        draw(row.top);
        draw(row.half);
    }
    for (const PlacedText& mark : layout.axis)
        draw(mark);
}

}  // namespace zv::app
