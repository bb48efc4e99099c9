#pragma once

#include <chrono>
#include <string>

namespace zv {

using WallClock = std::chrono::system_clock;

// `at` in the machine's local time, written by strftime's `format` ("%Y-%m-%d %H:%M:%S").
std::string LocalTimeText(WallClock::time_point at, const char* format);

}  // namespace zv
