#pragma once

#include <cstdio>
#include <string>

#include "sync/site_check/site_check.h"

namespace zv {
class CodePage;
}

namespace zv::app {

struct Options;

// --check: reads the settings as a start-up does, then checks the site; prints one line a
// check on `out` and a last line that sums them up. Returns the exit status: 0 when every check
// passed, 3 otherwise. Writes nothing to either database.
int RunSiteCheck(const Options& options, const CodePage& ansi, std::FILE* out);

// "ok       production server: db1:3306, ...", "FAILED   rights on articulos: ...".
std::string CheckLineText(const CheckLine& line);

}  // namespace zv::app
