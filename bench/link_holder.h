#pragma once

#include <string>

namespace zv::bench {

struct BenchSetup;

// The floor of the program's size: a process of the bench's own that holds what the program
// holds between cycles with nothing pending, and nothing more. On a thread of its own, as the
// program's cycles run, it opens the ERP connection of `setup` (one statement run on it) and a
// production link with TLS as the program asks for it by default (one statement), then waits.
// Returns its proportional set size (Pss) read then, in KiB.
long FloorPssKiB(const BenchSetup& setup);

// Whether zv-bench was started as the held process (by FloorPssKiB).
bool IsHoldRun(int argc, char** argv);

// The held process's side (zv-bench --hold-links): holds the links until SIGTERM; returns the
// exit status.
int HoldLinks();

}  // namespace zv::bench
