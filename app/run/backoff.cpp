/*
 * Works out the pause after each cycle from the count of failures in a row.
 */
#include "app/run/backoff.h"

#include <algorithm>

namespace zv::app {

int Backoff::Failed() {
    const int longest = std::max(interval_, kLongest);
    // Comparing with half the limit keeps the doubling from overflowing. An interval of 10000
    // gives 10000, 20000, 40000, 80000, 160000, then 300000.
    delay_ = failures_ == 0 ? interval_ : (delay_ > longest / 2 ? longest : delay_ * 2);
    ++failures_;
    return delay_;
}

int Backoff::Succeeded() {
    failures_ = 0;
    delay_ = interval_;
    return delay_;
}

}  // namespace zv::app
