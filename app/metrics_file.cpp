/*
 * Keeps running figures about the cycles and replaces the metrics file with them after each one.
 * The figures live in memory, so a failed write loses nothing: the next successful one carries the
 * full counts.
 */
#include "app/metrics_file.h"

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

void MetricsFile::CycleEnded(const std::optional<CycleReport>& report, const SyncState& state) {
    ++metrics_.cycles;
    metrics_.lastCycleEnd = Seconds(std::chrono::system_clock::now());
    // No report means that the cycle failed; it still counts in the total.
    if (report) {
        CountCycle(metrics_, *report);
    } else {
        ++metrics_.failed;
    }
    metrics_.standby = state.phase == SyncState::Phase::Standby;
    if (state.last)
        metrics_.lastSuccess = static_cast<double>(state.last->at.toMSecsSinceEpoch()) / 1000.0;
    Write();
}

void MetricsFile::Write() {
    try {
        ReplaceFile(path_, MetricsText(metrics_), 0644);
        failing_ = false;
    } catch (const Error& e) {
        // Warns once per run of failed writes; a write that succeeds arms the warning again.
        if (!failing_)
            warn_(e.what());
        failing_ = true;
    }
}

}  // namespace zv::app
