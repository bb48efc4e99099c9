#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zv::bench {

// Runs the program with `args`, without a display or a service manager but for what
// `environment` (NAME=value entries) adds, and hands each line it writes to standard error to
// `onLine` as it comes, together with the program's pid. Returns the lines; throws zv::Error
// when it does not exit with status 0.
std::vector<std::string> RunProgram(const std::string& executable,
                                    const std::vector<std::string>& args,
                                    const std::function<void(const std::string&, pid_t)>& onLine,
                                    std::vector<std::string> environment = {});

}  // namespace zv::bench
