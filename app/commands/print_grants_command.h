#pragma once

#include <cstdio>
#include <string>

namespace zv {
class CodePage;
}

namespace zv::app {

struct Options;

// --print-grants: reads config.ini for the account (unless --grants-for names one) and the ERP
// login, connects to nothing, and prints the statements on `out`. A failure goes to `err` as one
// line "PROGRAM: TEXT". Returns the exit status: 0, or 1 when config.ini could not be read.
int RunPrintGrants(const Options& options, const CodePage& ansi, const std::string& program,
                   std::FILE* out, std::FILE* err);

}  // namespace zv::app
