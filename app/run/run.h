#pragma once

#include <functional>
#include <string>

#include "app/run/front_end_loop.h"

namespace zv::app {

class CycleRunner;
class RecordLog;
struct Options;

// The run, assembled once for every front end: the driver over `runner` and `front`, the
// service manager's status, the --verbose line and the metrics file; `log` hears their
// warnings. Runs `front`'s loop until it ends; the exit status.
int RunSynchroniser(const Options& options, const RecordLog& log, CycleRunner& runner,
                    FrontEndLoop& front);

// What a front end is given: the run assembled around it, with the real synchroniser.
using RunAround = std::function<int(FrontEndLoop& front, const RecordLog& log)>;

}  // namespace zv::app
