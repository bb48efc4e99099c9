#pragma once

#include <exception>

namespace zv {

// A mistake of the program's own code that no input can cause: says so on standard error and
// ends the process at once, in every build, as a failed assertion does. Safe in a destructor.
[[noreturn]] void ProgrammingError(const char* what) noexcept;

// Held by an object that is given work to send and must be told to send it: catches the object
// destroyed with work never sent, which would otherwise be lost without a word. Work abandoned
// while an exception unwinds past the object is no mistake: the transaction it belonged to goes
// with it.
class UnfinishedWork {
  public:
    UnfinishedWork() noexcept : unwinding_(std::uncaught_exceptions()) {}

    // From the owner's destructor, with whether work is left and what it is.
    void Check(bool left, const char* what) const noexcept {
        if (left && std::uncaught_exceptions() <= unwinding_)
            ProgrammingError(what);
    }

  private:
    int unwinding_;  // exceptions in flight when the owner was made
};

}  // namespace zv
