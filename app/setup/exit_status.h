#pragma once

#include <array>
#include <exception>
#include <functional>
#include <string>

namespace zv::app {

// The program's exit statuses, each with its meaning; --help prints them from kExitStatuses.
enum class ExitStatus : int {
    Done = 0,
    NotStarted = 1,
    BadOption = 2,
    ErrorReported = 3,
    NotFound = 4,
};

struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;
};

inline constexpr std::array<ExitStatusMeaning, 5> kExitStatuses = {{
    {ExitStatus::Done,
     "done: the window closed, a stop was asked for, --cycles ran out without an error, "
     "--check passed, --dry-run ran to its end (rolled back), --explain told the order, "
     "a service was installed or removed"},
    {ExitStatus::NotStarted,
     "the program could not start or could not go on: config.ini unreadable (--print-grants, "
     "--explain, the service), a cycle that stopped getting on, a service action the system "
     "refused"},
    {ExitStatus::BadOption,
     "a bad option, an option that is not for this system (the service options on Linux), or "
     "a malformed --explain key"},
    {ExitStatus::ErrorReported,
     "--cycles ran out and an error was reported, --check found a check failing, --dry-run "
     "failed, --explain could not read a server"},
    {ExitStatus::NotFound, "--explain found the order in neither database"},
}};

// The status as the process ends with it.
constexpr int Code(ExitStatus status) {
    return static_cast<int>(status);
}

// "Exit status:" and one line per status, its number then its meaning.
std::string ExitStatusHelp();

// The one mapping from an error to a status: an OptionError is BadOption, any other
// NotStarted.
ExitStatus StatusOf(const std::exception& error);

// Runs `body`; an exception that escapes it is told by `tell` (an unknown one as "Unknown
// exception") and ends in its status.
int Guarded(const std::function<int()>& body,
            const std::function<void(ExitStatus, const std::exception&)>& tell);

}  // namespace zv::app
