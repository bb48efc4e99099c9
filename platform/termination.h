#pragma once

#include <chrono>

#ifndef _WIN32
#include <signal.h>
#endif

namespace zv {

// Turns the system's stop requests into a flag the program looks at, so that a stop closes the
// program through its normal path, after a running cycle, instead of killing it in the middle
// of a statement. On Linux: SIGTERM and SIGINT, as bytes on a pipe that an event loop may
// watch. On Windows: Ctrl-C, Ctrl-Break, the console window closing and the system shutting
// down, and a service's stop (platform/windows_service.h, through Request). One instance at a
// time; it restores the previous handlers when it goes, unless told that the program ends
// with it.
class TerminationSignals {
  public:
    TerminationSignals();  // throws zv::Error with the system's text
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

#ifndef _WIN32
    // Readable once a signal has arrived.
    int ReadFd() const {
        return readFd_;
    }
#endif
    // Waits until a stop is requested, EndWait is called, or `timeout` passes; true when either
    // came. Leaves it pending: Drain takes it.
    bool Wait(std::chrono::milliseconds timeout);
    // Takes the pending stop requests and wakes; true when a stop had arrived since the last
    // call.
    bool Drain();
    // Asks for a stop as a signal does: from another thread or a service's control handler.
    void Request();
    // Ends a Wait without asking for a stop, from any thread: the loop that waits for stop
    // requests waits for its own work with them.
    void EndWait();
    // The program ends once this goes: stop signals are ignored from then on instead of getting
    // their previous handlers back, so that a late one (a second Ctrl-C, the process-group
    // signal a supervisor sends after the direct one) cannot change the exit status.
    void IgnoreWhenGone() {
        ignoreWhenGone_ = true;
    }

  private:
#ifdef _WIN32
    void* event_ = nullptr;  // a manual-reset event, set while a stop is pending
    void* wake_ = nullptr;   // a manual-reset event, set by EndWait until Drain
#else
    int readFd_ = -1;
    int writeFd_ = -1;
    struct sigaction previous_[2] = {};  // SIGTERM, SIGINT
#endif
    bool ignoreWhenGone_ = false;
};

}  // namespace zv
