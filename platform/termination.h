#pragma once

#include <signal.h>

namespace zv {

// Turns SIGTERM and SIGINT into bytes on a pipe that the event loop watches, so that a stop
// request closes the program through its normal path, after a running cycle, instead of
// killing it in the middle of a statement. One instance at a time; it restores the previous
// handlers when it goes.
class TerminationSignals {
  public:
    TerminationSignals();  // throws zv::Error with the system's text
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal has arrived.
    int ReadFd() const { return readFd_; }
    // Empties the pipe; true when a signal had arrived since the last call.
    bool Drain();

  private:
    int readFd_ = -1;
    int writeFd_ = -1;
    struct sigaction previous_[2] = {};  // SIGTERM, SIGINT
};

}  // namespace zv
