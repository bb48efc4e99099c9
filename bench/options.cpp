/*
 * Turns the command line into an Options value, starting from the defaults and replacing what the
 * arguments name. ParseOptions walks the arguments once; numbers go through Whole, lists through
 * ForEachItem and part names through PartNamed, and each bad value ends in an Error. Rules that
 * involve the final values are checked after the walk, so the order of the options does not matter
 * to them. The table kParts gives both the names of the parts and their order.
 */
#include "bench/options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "platform/error.h"

namespace zv::bench {

namespace {

// A new Part needs a row here: --only accepts names from this table, sorts its choice by the
// table's order, and RunsAll asks for every row. The message in PartNamed and the usage text spell
// the names out separately.
constexpr struct {
    const char* name;
    Part part;
} kParts[] = {{"statements", Part::Statements},
              {"speed", Part::Speed},
              {"steady", Part::Steady},
              {"peak", Part::Peak},
              {"idle", Part::Idle},
              {"growth", Part::Growth},
              {"held", Part::Held}};

// Accepts a number only when from_chars consumed the whole text. "10k" stops at the k and is
// refused, as are an empty text, "+5", "0" and a number too large for int. `option` serves the
// message alone.
int Whole(std::string_view text, std::string_view option) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        throw Error("option " + std::string(option) + " needs whole numbers from 1");
    return value;
}

// Calls `each` with every item of a comma-separated list.
template <typename Each>
void ForEachItem(std::string_view list, Each each) {
    // Empty items are passed on too: "1000,,50000" gives three calls, the middle one with an empty
    // text, which Whole and PartNamed both refuse.
    for (;;) {
        const auto comma = list.find(',');
        // Without a further comma find returns npos, and substr(0, npos) is the rest of the list,
        // so the last item is handled before the loop ends.
        each(list.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

// Names must match exactly, so "Speed" is refused.
Part PartNamed(std::string_view name) {
    for (const auto& known : kParts) {
        if (name == known.name)
            return known.part;
    }
    throw Error("option --only knows statements, speed, steady, peak, idle, growth and held, not " +
                std::string(name));
}

// Printed as it stands by --help. The defaults quoted here repeat the initial values in Options,
// so a change to one needs the other.
constexpr const char* kUsage = R"(Usage: zv-bench [OPTION]...
Times zovudevoziz against the floor of the raw ODBC and MariaDB client calls, and measures its
memory. The servers come from the environment that `scripts/servers start` writes.

Parts, in this order, with their targets:
  statements  the program and the floor send the same statements, byte for byte
  speed       a first cycle from empty tables: the median ratio of a cycle to the floor run
              right after it at most 1.10; at most 20 statements + 1 per 500 rows
  steady      a first cycle, unchanged cycles, ten changed lines: an unchanged cycle writes no
              row and at most 256 KiB of redo, the median ratio of an unchanged cycle to the
              floor's unchanged cycle run right after it at most 1.15 (at least 15 pairs,
              spread over the rounds); ten changed lines write at most 40 rows; the CPU time
              of an unchanged cycle beside its wall time
  peak        peak resident memory (VmHWM) of a first cycle and of an unchanged cycle after it
              in a fresh process at most 50 MB (51200 KiB) each; beside them the process's own
              size with nothing pending (the median of three fresh processes); for the
              program without the window its proportional set size (Pss) beside that of a
              process holding the same two links and nothing else (the floor, median of three):
              the program's own share, the difference, at most 1 MB (1024 KiB); and an
              unchanged cycle's CPU time
  idle        the program without the window between two cycles a minute apart, nothing
              pending, watched for 20 s: outside a service manager no wake-up of any of its
              threads; under one with a watchdog (WATCHDOG_USEC 8 s) none but its beats
  growth      resident memory (VmRSS) after cycle 10 and after the last of many cycles differs
              by at most 2 MiB
  held        one line production refuses among 10000 pending ones (a DECIMAL(7,2) quantity
              column): the median first cycle that finds and holds it back at most 5 times the
              median first cycle of the same book without it; the cycles after it, the median
              of each at most 1.15 times the same cycle without it

  --only PART,...       run only these parts (default all)
  --lines N,N,...       pending lines of each speed measurement (default 1000,10000,50000)
  --repeat N            speed: measurements of each, at least (default 7; short ones get
                        more up to 20 s' worth); steady: its rounds
  --check-lines N       pending lines of the statement comparison (default 200)
  --steady-lines N      pending lines of the steady state (default 10000, at least 150)
  --peak-lines N        pending lines of the peak memory runs (default 50000)
  --memory-lines N      pending lines of the growth run (default 300)
  --memory-cycles N     cycles of the growth run (default 1000, at least 11)
  --relaxed             let the server flush its log about once a second instead of at
                        every commit (its default, which the measurement keeps otherwise)
  --galera              the speed part on the Galera cluster of the private servers
                        (scripts/servers start --galera): the program with all three nodes
                        in config.ini, the floor on the first node, which the program
                        connects to as well; no targets (the other parts measure a
                        single server)
  --verbose             also show every single pair of the speed and steady parts
  --program PATH        the program (default: zovudevoziz beside zv-bench)

Exit status: 0 when every target of the parts run was met (always with --galera), 1 when one
was missed, 2 when the measurement could not be made.
)";

}  // namespace

bool Options::Runs(Part part) const {
    return std::ranges::find(parts, part) != parts.end();
}

// Looks for each known part in `parts`, so a list given through --only that names all seven counts
// as a full run as well.
bool Options::RunsAll() const {
    return std::ranges::all_of(kParts, [&](const auto& known) { return Runs(known.part); });
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the argument after the current one and moves i onto it, so that the loop does not
        // read it as an option. Call it once for each value. It takes whatever follows: in
        // "--repeat --verbose" the value is "--verbose", which Whole then refuses.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                throw Error("option " + std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--only") {
            // Collected apart from options.parts, since the names may come in any order and more
            // than once.
            std::vector<Part> chosen;
            ForEachItem(value(), [&](std::string_view name) { chosen.push_back(PartNamed(name)); });
            // Always in the order of a full run.
            options.parts.clear();
            // Walking the table instead of the chosen names also drops duplicates:
            // "speed,statements,speed" becomes Statements, Speed.
            for (const auto& known : kParts) {
                if (std::ranges::find(chosen, known.part) != chosen.end())
                    options.parts.push_back(known.part);
            }
        } else if (arg == "--lines") {
            // The given list replaces the defaults instead of adding to them, and of two --lines
            // options the last one wins. The numbers keep the order in which they were typed.
            options.lines.clear();
            ForEachItem(value(),
                        [&](std::string_view n) { options.lines.push_back(Whole(n, arg)); });
        } else if (arg == "--repeat") {
            options.repeat = Whole(value(), arg);
        } else if (arg == "--check-lines") {
            options.checkLines = Whole(value(), arg);
        } else if (arg == "--steady-lines") {
            options.steadyLines = Whole(value(), arg);
        } else if (arg == "--peak-lines") {
            options.peakLines = Whole(value(), arg);
        } else if (arg == "--memory-lines") {
            options.memoryLines = Whole(value(), arg);
        } else if (arg == "--memory-cycles") {
            options.memoryCycles = Whole(value(), arg);
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--relaxed") {
            options.relaxed = true;
        } else if (arg == "--galera") {
            options.galera = true;
        } else if (arg == "--program") {
            options.program = value();
        } else if (arg == "--help") {
            // Acts as soon as it is reached: a bad option before it throws first, and those after
            // it are not read.
            std::cout << kUsage;
            std::exit(0);
        } else {
            throw Error("unknown option " + std::string(arg) + "; see --help");
        }
    }
    // The growth part compares the memory after cycle 10 with that after the last, so 11 is the
    // smallest count that gives two different cycles. The check applies even when that part is not
    // chosen.
    if (options.memoryCycles < 11)
        throw Error("option --memory-cycles needs at least 11");
    if (options.galera) {
        // The default selection of all parts is narrowed to speed, since the user asked for none
        // in particular. An explicit choice is not narrowed: "--only speed" passes, while "--only
        // speed,steady" throws below.
        if (options.RunsAll())
            options.parts = {Part::Speed};
        if (options.parts != std::vector<Part>{Part::Speed})
            throw Error("option --galera measures the speed part only");
    }
    return options;
}

}  // namespace zv::bench
