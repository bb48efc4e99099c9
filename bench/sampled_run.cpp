/*
 * Takes memory and CPU readings inside RunProgram's line callback, so each sample describes the
 * process right after the cycle line that triggered it; lines that do not parse as cycle lines are
 * passed over.
 */
#include "bench/sampled_run.h"

#include "bench/bench_setup.h"
#include "bench/process_usage.h"
#include "bench/program_run.h"
#include "platform/error.h"

namespace zv::bench {

std::vector<CycleSample> SampledRun(const BenchSetup& setup, int cycles, int interval) {
    std::vector<CycleSample> samples;
    int ended = 0;
    RunProgram(setup.program, setup.ProgramArgs(cycles, interval),
               [&](const std::string& text, pid_t pid) {
                   const auto line = ParseCycleLine(text);
                   if (!line)
                       return;
                   ended = line->number;
                   if (ended < cycles)
                       samples.push_back(
                           {*line, PeakResidentKiB(pid), ProportionalKiB(pid), CpuTime(pid)});
               });
    // For 5 cycles, `ended` must be 5 with exactly 4 samples, so a missing line fails as well.
    if (ended < cycles || static_cast<int>(samples.size()) != cycles - 1) {
        throw Error("the program completed " + std::to_string(ended) + " of " +
                    std::to_string(cycles) + " cycles");
    }
    return samples;
}

}  // namespace zv::bench
