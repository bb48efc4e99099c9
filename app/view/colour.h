#pragma once

#include <cstdint>

namespace zv::app {

// A colour as both toolkits take it.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// `colour` darker by `factor` percent as Qt's QColor::darker counts it (130: value / 1.3).
constexpr Rgb Darker(Rgb colour, int factor) {
    return {static_cast<std::uint8_t>(colour.r * 100 / factor),
            static_cast<std::uint8_t>(colour.g * 100 / factor),
            static_cast<std::uint8_t>(colour.b * 100 / factor)};
}

}  // namespace zv::app
