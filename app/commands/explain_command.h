#pragma once

#include <cstdio>
#include <string>

namespace zv {
class CodePage;
}

namespace zv::app {

struct Options;

// --explain ORDER: reads the order from both databases and through the cycle's two ERP queries
// narrowed to its key, runs the dry run's cycle (rolled back) for what the next cycle would do
// with it and which of its rows it would hold back, and tells its road on `out` in plain lines.
// A failure goes to `err` as one line "PROGRAM: TEXT". Returns the exit status.
int RunExplain(const Options& options, const CodePage& ansi, const std::string& program,
               std::FILE* out, std::FILE* err);

}  // namespace zv::app
