/*
 * Converts a clock time to local calendar fields and formats them in a fixed buffer.
 */
#include "platform/local_time.h"

#include <ctime>

namespace zv {

std::string LocalTimeText(WallClock::time_point at, const char* format) {
    const std::time_t seconds = WallClock::to_time_t(at);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[64];
    // Text over 63 characters makes this zero, and the result is then empty.
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

}  // namespace zv
