#include "app/desktop/cycle_chart.h"

#include <QPainter>
#include <algorithm>

namespace zv::app {

namespace {

const QColor kGrid(0, 0, 0, 40);

constexpr int kLabelWidth = 96;  // left of the bars: what a row shows; at 11 px text
constexpr int kAxisHeight = 16;  // under the bars: the time axis
constexpr int kGap = 8;          // between the two rows

QColor Colour(Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CycleChart::CycleChart(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    chart_ = ChartOf(CycleHistory{}, WallClock::now());
}

void CycleChart::Show(ChartView chart) {
    chart_ = std::move(chart);
    update();
}

void CycleChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    // Sizes follow the font, which follows the screen's density.
    const double scale = font().pixelSize() > 0 ? font().pixelSize() / 11.0 : 1.0;
    const int labelWidth = qRound(kLabelWidth * scale);
    const int axisHeight = qRound(kAxisHeight * scale);
    const int gap = qRound(kGap * scale);
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const int barsLeft = area.left() + labelWidth;
    const int barsWidth = area.right() - barsLeft;
    const int rowsTop = area.top() + line + 2;
    const int rowHeight = (area.bottom() - rowsTop - axisHeight - gap) / 2;
    const double slotWidth = static_cast<double>(barsWidth) / CycleHistory::kSlots;
    const QColor text = palette().color(QPalette::WindowText);

    QFont title = font();
    title.setBold(true);
    title.setPixelSize(font().pixelSize() + 4);

    painter.setPen(text);
    painter.drawText(QRect(barsLeft, area.top(), barsWidth, line), Qt::AlignLeft | Qt::AlignTop,
                     Text(chart_.title));
    painter.setPen(Colour(chart_.failedColour));
    painter.drawText(QRect(barsLeft, area.top(), barsWidth, line), Qt::AlignRight | Qt::AlignTop,
                     Text(chart_.failedLegend));
    const int redWidth = metrics.horizontalAdvance(Text(chart_.failedLegend));
    painter.setPen(Colour(chart_.standbyColour));
    painter.drawText(QRect(barsLeft, area.top(), barsWidth - redWidth - 16, line),
                     Qt::AlignRight | Qt::AlignTop, Text(chart_.standbyLegend));

    // One row of bars against its scale.
    const auto draw = [&](int top, const ChartRow& row) {
        const QRect bars(barsLeft, top, barsWidth, rowHeight);
        painter.setFont(title);
        painter.setPen(Colour(row.nameColour));
        painter.drawText(QRect(area.left(), top, labelWidth - 8, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, Text(row.name));
        painter.setFont(font());

        painter.fillRect(bars, palette().color(QPalette::Base));
        painter.setPen(kGrid);
        painter.drawLine(bars.left(), bars.top() + bars.height() / 2, bars.right(),
                         bars.top() + bars.height() / 2);
        painter.drawRect(bars);
        for (const ChartBar& bar : row.bars) {
            const int left = barsLeft + static_cast<int>(bar.slot * slotWidth) + 1;
            const int width = std::max(1, static_cast<int>((bar.slot + 1) * slotWidth) -
                                              static_cast<int>(bar.slot * slotWidth) - 1);
            const int height = BarPixels(bar, bars.height() - 1);
            painter.fillRect(QRect(left, bars.bottom() - height + 1, width, height),
                             Colour(bar.colour));
        }
        // The scale, inside the plot at the lines it names.
        painter.setPen(text);
        painter.drawText(bars.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, Text(row.top));
        painter.drawText(bars.adjusted(4, bars.height() / 2 + 1, 0, 0),
                         Qt::AlignLeft | Qt::AlignTop, Text(row.half));
    };
    draw(rowsTop, chart_.rows[0]);
    draw(rowsTop + rowHeight + gap, chart_.rows[1]);

    // The time axis: an hour ago on the left, now on the right.
    painter.setPen(text);
    const int axisTop = rowsTop + 2 * rowHeight + gap + 2;
    for (const AxisMark& mark : chart_.axis) {
        const int x = barsLeft + barsWidth * (60 - mark.minutesAgo) / 60;
        const Qt::Alignment align = mark.minutesAgo == 60  ? Qt::AlignLeft
                                    : mark.minutesAgo == 0 ? Qt::AlignRight
                                                           : Qt::AlignHCenter;
        const int tick = qRound(100 * scale);
        const int left = align == Qt::AlignLeft    ? x
                         : align == Qt::AlignRight ? x - tick
                                                   : x - tick / 2;
        painter.drawText(QRect(left, axisTop, tick, axisHeight), align | Qt::AlignTop,
                         Text(mark.text));
    }
}

}  // namespace zv::app
