#pragma once

#include <cmath>

namespace zv {

// The nearest whole number, halves to even, as std::nearbyint in the default rounding mode.
// Written out because that one function would make the program load libm.
inline double RoundHalfEven(double value) {
    // From 2^52 up every double is whole; NaN and infinities fail the test too.
    constexpr double kWholeFrom = 4503599627370496.0;
    const double size = std::fabs(value);
    if (!(size < kWholeFrom))
        return value;
    // Adding 2^52 leaves no room for a fraction, so the sum is rounded as the mode says.
    return std::copysign((size + kWholeFrom) - kWholeFrom, value);
}

}  // namespace zv
