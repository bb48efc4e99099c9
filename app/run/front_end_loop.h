#pragma once

#include "app/run/front_end.h"

namespace zv::app {

class Driver;

// A front end with a loop of its own, which the run is assembled around (app/run/run.h): the
// loop without a window, the Qt window, Windows' own window.
class FrontEndLoop : public FrontEnd {
  public:
    // Runs the loop, waking `driver` when asked and passing on stop requests, until End; the
    // exit status.
    virtual int Exec(Driver& driver) = 0;
};

}  // namespace zv::app
