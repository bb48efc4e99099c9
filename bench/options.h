#pragma once

#include <string>
#include <vector>

namespace zv::bench {

// The parts of a run, in the order they run; --only picks some.
enum class Part { Statements, Speed, Steady, Peak, Idle, Growth, Held };

struct Options {
    std::vector<Part> parts{Part::Statements, Part::Speed,  Part::Steady, Part::Peak,
                            Part::Idle,       Part::Growth, Part::Held};
    std::vector<int> lines{1000, 10000, 50000};
    int repeat = 7;
    int checkLines = 200;
    int steadyLines = 10000;
    int heldLines = 10000;
    int peakLines = 50000;
    int memoryLines = 300;
    int memoryCycles = 1000;
    bool relaxed = false;
    bool verbose = false;
    // The speed part on the Galera cluster: the program with all three nodes in config.ini,
    // the floor on the first node, which the program connects to as well.
    bool galera = false;
    std::string program;

    bool Runs(Part part) const;
    bool RunsAll() const;
};

// Reads the command line; prints the usage and exits for --help. Throws zv::Error with the
// text to show for a bad option.
Options ParseOptions(int argc, char** argv);

}  // namespace zv::bench
