#pragma once

#include <cstdio>
#include <string>

namespace zv {
class CodePage;
}

namespace zv::app {

struct Options;

// --dry-run: reads the settings and opens both connections as a start-up does, runs one cycle
// without the lock and rolls it back, and prints on `out` what it would have written (with
// --verbose, the keys of those rows). A failure goes to `err` as one line "PROGRAM: TEXT".
// Returns the exit status: 0 when the cycle ran to its end, 3 when it failed.
int RunDryRun(const Options& options, const CodePage& ansi, const std::string& program,
              std::FILE* out, std::FILE* err);

}  // namespace zv::app
