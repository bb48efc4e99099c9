#pragma once

#include <signal.h>

namespace zv {

// Turns SIGTERM and SIGINT into bytes on a pipe that the event loop watches, so that a stop
// request closes the program through its normal path, after a running cycle, instead of
// killing it in the middle of a statement. One instance at a time; it restores the previous
// handlers when it goes, unless told that the program ends with it.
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
    // The program ends once this goes: stop signals are ignored from then on instead of getting
    // their previous handlers back, so that a late one (a second Ctrl-C, the process-group
    // signal a supervisor sends after the direct one) cannot change the exit status.
    void IgnoreWhenGone() { ignoreWhenGone_ = true; }

  private:
    int readFd_ = -1;
    int writeFd_ = -1;
    struct sigaction previous_[2] = {};  // SIGTERM, SIGINT
    bool ignoreWhenGone_ = false;
};

}  // namespace zv
