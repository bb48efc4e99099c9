#include "app/desktop/cycle_chart.h"

#include <QPainter>
#include <algorithm>
#include <functional>

namespace zv::app {

namespace {

const QColor kDuration(0x1f, 0x5f, 0xbf);
const QColor kRows(0x2e, 0x8b, 0x3e);
const QColor kFailed(0xd0, 0x21, 0x21);
const QColor kStandby(0x8a, 0x8a, 0x8a);
const QColor kGrid(0, 0, 0, 40);

constexpr int kLabelWidth = 96;  // left of the bars: what a row shows; at 11 px text
constexpr int kAxisHeight = 16;  // under the bars: the time axis
constexpr int kGap = 8;          // between the two rows

}  // namespace

long long ScaleTop(long long value) {
    long long power = 1;
    for (;;) {
        for (const long long step : {1, 2, 5}) {
            if (value <= step * power)
                return step * power;
        }
        power *= 10;
    }
}

QString DurationText(long long ms) {
    if (ms < 1000)
        return QStringLiteral("%1 ms").arg(ms);
    if (ms < 10000)
        return QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1);
    return QStringLiteral("%1 s").arg(ms / 1000);
}

QString RowsText(long long rows) {
    if (rows < 1000)
        return QStringLiteral("%1 %2").arg(rows).arg(rows == 1 ? "row" : "rows");
    if (rows < 1000000)
        return QStringLiteral("%1k rows").arg(static_cast<double>(rows) / 1000.0, 0, 'g', 3);
    return QStringLiteral("%1M rows").arg(static_cast<double>(rows) / 1e6, 0, 'g', 3);
}

CycleChart::CycleChart(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CycleChart::Show(const CycleHistory& history, WallClock::time_point now) {
    hour_ = history.Hour(now);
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
                     QStringLiteral("The last hour, a bar for each half minute"));
    painter.setPen(kFailed);
    painter.drawText(QRect(barsLeft, area.top(), barsWidth, line), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("red: a cycle failed"));
    const int redWidth = metrics.horizontalAdvance(QStringLiteral("red: a cycle failed"));
    painter.setPen(kStandby);
    painter.drawText(QRect(barsLeft, area.top(), barsWidth - redWidth - 16, line),
                     Qt::AlignRight | Qt::AlignTop, QStringLiteral("grey: stood by"));

    // One row of bars: `value` of each slot against a scale that holds the largest.
    const auto row = [&](int top, const QString& name, const QColor& color,
                         const std::function<long long(const CycleHistory::Slot&)>& value,
                         const std::function<QString(long long)>& label) {
        long long largest = 0;
        for (const auto& slot : hour_)
            largest = std::max(largest, value(slot));
        const long long topValue = ScaleTop(std::max<long long>(largest, 1));
        const QRect bars(barsLeft, top, barsWidth, rowHeight);

        painter.setFont(title);
        painter.setPen(color.darker(130));
        painter.drawText(QRect(area.left(), top, labelWidth - 8, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, name);
        painter.setFont(font());

        painter.fillRect(bars, palette().color(QPalette::Base));
        painter.setPen(kGrid);
        painter.drawLine(bars.left(), bars.top() + bars.height() / 2, bars.right(),
                         bars.top() + bars.height() / 2);
        painter.drawRect(bars);
        for (int i = 0; i < CycleHistory::kSlots; ++i) {
            const auto& slot = hour_[static_cast<std::size_t>(i)];
            if (slot.cycles == 0)
                continue;
            const int left = barsLeft + static_cast<int>(i * slotWidth) + 1;
            const int width = std::max(
                1, static_cast<int>((i + 1) * slotWidth) - static_cast<int>(i * slotWidth) - 1);
            const QColor fill = slot.failed > 0               ? kFailed
                                : slot.standby == slot.cycles ? kStandby
                                                              : color;
            // A failed half minute shows full height, so that it stands out whatever it wrote.
            const int height = slot.failed > 0
                                   ? bars.height() - 1
                                   : std::max(2, static_cast<int>(static_cast<double>(value(slot)) /
                                                                  topValue * (bars.height() - 1)));
            painter.fillRect(QRect(left, bars.bottom() - height + 1, width, height), fill);
        }
        // The scale, inside the plot at the lines it names.
        painter.setPen(text);
        painter.drawText(bars.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, label(topValue));
        painter.drawText(bars.adjusted(4, bars.height() / 2 + 1, 0, 0),
                         Qt::AlignLeft | Qt::AlignTop, label(topValue / 2));
    };

    row(
        rowsTop, QStringLiteral("Cycle time"), kDuration,
        [](const CycleHistory::Slot& s) { return s.longestMs; }, DurationText);
    row(
        rowsTop + rowHeight + gap, QStringLiteral("Rows written"), kRows,
        [](const CycleHistory::Slot& s) { return s.rows; }, RowsText);

    // The time axis: an hour ago on the left, now on the right.
    painter.setPen(text);
    const int axisTop = rowsTop + 2 * rowHeight + gap + 2;
    const struct {
        int minutesAgo;
        const char* text;
    } marks[] = {{60, "60 min ago"}, {45, "45 min"}, {30, "30 min"}, {15, "15 min"}, {0, "now"}};
    for (const auto& mark : marks) {
        const int x = barsLeft + barsWidth * (60 - mark.minutesAgo) / 60;
        const Qt::Alignment align = mark.minutesAgo == 60  ? Qt::AlignLeft
                                    : mark.minutesAgo == 0 ? Qt::AlignRight
                                                           : Qt::AlignHCenter;
        const int tick = qRound(100 * scale);
        const int left = align == Qt::AlignLeft    ? x
                         : align == Qt::AlignRight ? x - tick
                                                   : x - tick / 2;
        painter.drawText(QRect(left, axisTop, tick, axisHeight), align | Qt::AlignTop,
                         QString::fromLatin1(mark.text));
    }
}

}  // namespace zv::app
