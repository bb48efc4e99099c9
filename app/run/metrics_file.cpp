/*
 * Turns each ended cycle into running totals and last-known values, and rewrites the metrics file
 * from them. CycleEnded updates the numbers first and calls Write last, so the file covers the
 * cycle just ended. Write called alone puts out the present numbers without counting a cycle.
 */
#include "app/run/metrics_file.h"

#include <chrono>

#include "platform/atomic_file.h"
#include "platform/error.h"

namespace zv::app {

namespace {

double Seconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

}  // namespace

MetricsFile::MetricsFile(std::string path, std::string config,
                         std::function<void(const std::string&)> warn)
    : path_(std::move(path)), warn_(std::move(warn)) {
    metrics_.config = std::move(config);
}

void MetricsFile::CycleEnded(const CycleEnd& end, const SyncState& state) {
    ++metrics_.cycles;
    metrics_.lastCycleEnd = Seconds(std::chrono::system_clock::now());
    const CycleReport& report = end.outcome.report;
    if (end.Is(CycleEnding::Failed)) {
        ++metrics_.failed;
    } else if (end.Is(CycleEnding::RolledBack)) {
        // What it read and how long it took still count; what it wrote was taken back.
        metrics_.pendingLines = report.lines;
        metrics_.pendingHeaders = report.headers;
        // Divided as a double, so a count of 35 becomes 0.035 and not 0.
        metrics_.lastDuration = static_cast<double>(report.duration.count()) / 1000.0;
    } else {
        CountCycle(metrics_, report);
    }
    metrics_.standby = state.phase == SyncState::Phase::Standby;
    // Replaced by the present size each time, while holds and releases below add up over the
    // cycles.
    metrics_.heldBack = static_cast<long long>(state.heldBack.size());
    metrics_.holds += static_cast<long long>(end.outcome.heldBack.newlyHeld.size());
    metrics_.releases += static_cast<long long>(end.outcome.heldBack.released.size());
    // With no last cycle in `state`, the value already kept stays.
    if (state.last)
        metrics_.lastSuccess = Seconds(state.last->at);
    Write();
}

// Catches Error alone; another exception reaches the caller.
void MetricsFile::Write() {
    try {
        ReplaceFile(path_, MetricsText(metrics_), 0644);
        failing_ = false;
    } catch (const Error& e) {
        if (!failing_)
            warn_(e.what());
        failing_ = true;
    }
}

}  // namespace zv::app
