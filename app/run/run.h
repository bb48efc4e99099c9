#pragma once

#include <functional>
#include <string>

#include "app/run/front_end.h"

namespace zv::app {

class CycleRunner;
class Driver;
class RecordLog;
struct Options;

// A front end with a loop of its own, which the run is assembled around: the loop without a
// window, the Qt window, Windows' own window.
class FrontEndLoop : public FrontEnd {
  public:
    // Runs the loop, waking `driver` when asked and passing on stop requests, until End; the
    // exit status.
    virtual int Exec(Driver& driver) = 0;
};

// The run, assembled once for every front end: the driver over `runner` and `front`, the
// service manager's status, the --verbose line and the metrics file; `log` hears their
// warnings. Runs `front`'s loop until it ends; the exit status.
int RunSynchroniser(const Options& options, const RecordLog& log, CycleRunner& runner,
                    FrontEndLoop& front);

// What a front end is given: the run assembled around it, with the real synchroniser.
using RunAround = std::function<int(FrontEndLoop& front, const RecordLog& log)>;

}  // namespace zv::app
