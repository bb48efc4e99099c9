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

// One line each in --help: the manual's EXIT STATUS is checked against it.
inline constexpr std::array<ExitStatusMeaning, 5> kExitStatuses = {{
    {ExitStatus::Done,
     "done: a close, a stop, --cycles without an error; --check passed, --dry-run ran, "
     "--explain told"},
    {ExitStatus::NotStarted,
     "could not start or go on: config.ini unreadable, a stuck cycle, a service action "
     "refused"},
    {ExitStatus::BadOption, "a bad option, a service option on Linux, a malformed --explain key"},
    {ExitStatus::ErrorReported,
     "an error reported: during --cycles, by --check or --dry-run, --explain reading a server"},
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
