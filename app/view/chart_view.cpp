/*
 * Turns the cycles of the last hour into plain chart data: bars, scale texts and axis marks, with
 * no drawing. ChartOf reads the history once and passes the same slots to RowOf for each row, with
 * one function that picks a slot's figure and one that words it. RowOf measures its bars against
 * the top that ScaleTop rounds up to; BarPixels later turns such a part of a row into pixels.
 */
#include "app/view/chart_view.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace zv::app {

namespace {

constexpr Rgb kDuration{0x1f, 0x5f, 0xbf};
constexpr Rgb kRows{0x2e, 0x8b, 0x3e};
constexpr Rgb kFailed{0xd0, 0x21, 0x21};
constexpr Rgb kStandby{0x8a, 0x8a, 0x8a};

// Three significant digits, without the locale's decimal comma: the window shows "1.5k".
std::string Short(double value, std::chars_format format, int precision) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, format, precision).ptr;
    return std::string(text, end);
}

ChartRow RowOf(const std::array<CycleHistory::Slot, CycleHistory::kSlots>& hour, std::string name,
               Rgb colour, const std::function<long long(const CycleHistory::Slot&)>& value,
               const std::function<std::string(long long)>& label) {
    // Failed slots count here too, so their figures can raise the scale although their own bars
    // are drawn at full height.
    long long largest = 0;
    for (const auto& slot : hour)
        largest = std::max(largest, value(slot));
    // At least 1, so that an hour in which nothing was counted still has a scale and the division
    // below never meets a zero. A largest value of 340 gives a top of 500 and a half of 250.
    const long long top = ScaleTop(std::max<long long>(largest, 1));
    ChartRow row{std::move(name), Darker(colour, 130), label(top), label(top / 2), {}};
    for (int i = 0; i < CycleHistory::kSlots; ++i) {
        const auto& slot = hour[static_cast<std::size_t>(i)];
        if (slot.cycles == 0)
            continue;
        // One failed cycle is enough for red, while grey needs every cycle of the slot to have
        // stood by; a mixed slot keeps the row's colour.
        const Rgb fill = slot.failed > 0               ? kFailed
                         : slot.standby == slot.cycles ? kStandby
                                                       : colour;
        const double height =
            slot.failed > 0 ? 1.0 : static_cast<double>(value(slot)) / static_cast<double>(top);
        row.bars.push_back({i, height, fill});
    }
    return row;
}

}  // namespace

// Tries 1, 2, 5, 10, 20, 50 and so on in rising order, so the first that fits is the smallest: 340
// passes 100 and 200 and stops at 500. Zero gives 1.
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

std::string DurationText(long long ms) {
    if (ms < 1000)
        return std::to_string(ms) + " ms";
    // From ten seconds on the fraction is cut, not rounded: 12900 ms reads "12 s".
    if (ms < 10000)
        return Short(static_cast<double>(ms) / 1000.0, std::chars_format::fixed, 1) + " s";
    return std::to_string(ms / 1000) + " s";
}

std::string RowsText(long long rows) {
    if (rows < 1000)
        return std::to_string(rows) + (rows == 1 ? " row" : " rows");
    if (rows < 1000000)
        return Short(static_cast<double>(rows) / 1000.0, std::chars_format::general, 3) + "k rows";
    return Short(static_cast<double>(rows) / 1e6, std::chars_format::general, 3) + "M rows";
}

int BarPixels(const ChartBar& bar, int rowHeight) {
    return std::max(2, static_cast<int>(bar.height * rowHeight));
}

ChartView ChartOf(const CycleHistory& history, WallClock::time_point now) {
    const auto hour = history.Hour(now);
    return ChartView{
        "The last hour, a bar for each half minute",
        "red: a cycle failed",
        kFailed,
        "grey: stood by",
        kStandby,
        {RowOf(
             hour, "Cycle time", kDuration, [](const CycleHistory::Slot& s) { return s.longestMs; },
             DurationText),
         RowOf(
             hour, "Rows written", kRows, [](const CycleHistory::Slot& s) { return s.rows; },
             RowsText)},
        {{{60, "60 min ago"}, {45, "45 min"}, {30, "30 min"}, {15, "15 min"}, {0, "now"}}},
    };
}

}  // namespace zv::app
