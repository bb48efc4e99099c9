#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <source_location>
#include <utility>

namespace zv::test {

// Seconds that `operation` took.
template <class Operation>
double SecondsTaken(Operation&& operation) {
    const auto start = std::chrono::steady_clock::now();
    std::forward<Operation>(operation)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A wait that `deadline` ended: not before it, and not long after it (the margin is for a busy
// machine, not for a second wait).
inline void ExpectEndedByDeadline(double taken, std::chrono::duration<double> deadline,
                                  std::source_location where = std::source_location::current()) {
    constexpr double kMargin = 3.0;
    const double seconds = deadline.count();
    if (taken < seconds - 0.1 || taken > seconds + kMargin) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "took " << taken << " s against a deadline of " << seconds << " s";
    }
}

}  // namespace zv::test
