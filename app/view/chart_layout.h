#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/view/chart_view.h"

namespace zv::app {

// A rectangle in pixels from the chart's top left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

enum class Align { Left, Centre, Right };

// A text where it is drawn: in `box`, at its top, aligned as said.
struct PlacedText {
    std::string text;
    PixelRect box;
    Align align = Align::Left;
    std::optional<Rgb> colour{};  // none: the window's text colour
};

struct PlacedBar {
    PixelRect box;
    Rgb colour;
};

// One row: its name (bold, word-wrapped, vertically centred in `nameBox`), its plot with a
// frame and a grid line at half height, its bars from the bottom, its scale's texts.
struct PlacedRow {
    PlacedText name;
    PixelRect plot;
    int middle = 0;  // the grid line's y
    std::vector<PlacedBar> bars;
    PlacedText top;
    PlacedText half;
};

// The chart as a toolkit paints it: every rectangle, scale and label placed.
struct ChartLayout {
    bool empty = true;                  // too small to draw anything
    std::array<PlacedText, 3> heading;  // the title, the failed legend, the standby legend
    std::array<PlacedRow, 2> rows;
    std::vector<PlacedText> axis;
};

// Lays `chart` out in `width` x `height` pixels. `lineHeight` is the text's line height,
// `scale` the screen's density over 96 dpi (the designed sizes grow with it), `textWidth`
// measures a text in the toolkit's font.
ChartLayout LayOut(const ChartView& chart, int width, int height, int lineHeight, double scale,
                   const std::function<int(const std::string&)>& textWidth);

}  // namespace zv::app
